// The program of a layer check: nothing runs; the point is that the layer links whole with
// only the layers it names.
int main() {}
