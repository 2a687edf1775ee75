# The drill's twenty right answers done by bash and its line editor (read -e): the same title,
# questions and clears, as a reference for the bytes a terminal receives. Run it with
# bash --norc --noprofile bench/reference-drill.bash on a terminal.
clear_screen() { printf '\033[H\033[2J'; }

clear_screen
printf 'I SPELL IN SPANISH YOU SPELL IN ENGLISH\n\n'
for question in "DIEZ Y OCHO" JUEVES ESCRITORIO PAPEL PARED VENTANA POBRE COMODO \
  "LA CUCHARA" "JUGO DE NARANJA" "EL INVIERNO" NUNCA "LA MADERA" ORO ZAPATO PAN CERRADO \
  AYER SECO "EL CORAZON"; do
  read -r -e -p "$question? " _
  clear_screen
  printf '\n'
done
printf 'YOUR SCORE IS  100 %%\n'
