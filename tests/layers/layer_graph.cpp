// Reads the symbols of the layers' object files (with nm) and checks the graph they make: an
// object depends on another when it uses a symbol the other defines. No object may depend on
// itself through others (a cycle), and no object may use a layer that is not below its own.
//
//   layer_graph NM --layer=NAME:BELOW,BELOW FILE... --layer=...
//
// Each FILE (an archive or an object file) belongs to the layer named before it.
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Object {
  std::string name;  // archive(member) or file
  std::string layer;
  std::set<std::string> defines;
  std::set<std::string> uses;
};

std::string Demangled(const std::string& symbol) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(
      abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : symbol;
}

// nm -A prints "FILE:MEMBER:VALUE TYPE NAME" for an archive and "FILE:VALUE TYPE NAME" for an
// object; an undefined symbol has no value.
void ReadObjects(const std::string& nm, const std::string& file, const std::string& layer,
                 std::map<std::string, Object>& objects) {
  const std::string command = nm + " -A " + file;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    std::fprintf(stderr, "layer_graph: cannot run %s\n", command.c_str());
    std::exit(2);
  }
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.rfind(file + ":", 0) != 0) continue;
    std::string rest = line.substr(file.size() + 1);
    std::string member = file;
    const std::size_t colon = rest.find(':');
    if (colon != std::string::npos) {
      member = file + "(" + rest.substr(0, colon) + ")";
      rest = rest.substr(colon + 1);
    }
    std::istringstream fields(rest);
    std::vector<std::string> words;
    for (std::string word; fields >> word;)
      words.push_back(word);
    if (words.size() < 2) continue;
    const std::string& type = words[words.size() - 2];
    const std::string& symbol = words.back();
    Object& object = objects[member];
    object.name = member;
    object.layer = layer;
    // Global definitions, weak ones included: a vtable lives, weak, in the object of its class's
    // first virtual function.
    if (type == "U") {
      object.uses.insert(symbol);
    } else if (type == "T" || type == "D" || type == "B" || type == "R" || type == "W" ||
               type == "V" || type == "u") {
      object.defines.insert(symbol);
    }
  }
  if (pclose(pipe) != 0) {
    std::fprintf(stderr, "layer_graph: %s failed\n", command.c_str());
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: layer_graph NM --layer=NAME:BELOW,... FILE... ...\n");
    return 2;
  }
  const std::string nm = argv[1];
  std::map<std::string, std::set<std::string>> layersBelow;
  std::map<std::string, Object> objects;
  std::string layer;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--layer=", 0) == 0) {
      const std::string spec = argument.substr(8);
      const std::size_t colon = spec.find(':');
      layer = spec.substr(0, colon);
      std::set<std::string>& below = layersBelow[layer];
      std::istringstream list(colon == std::string::npos ? "" : spec.substr(colon + 1));
      for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) below.insert(name);
    } else {
      ReadObjects(nm, argument, layer, objects);
    }
  }

  // A symbol defined in several objects (an inline function or a template, in every object
  // that uses it) says nothing about the order of the layers: only one definer makes an edge.
  std::map<std::string, const Object*> definer;
  std::set<std::string> shared;
  for (const auto& [name, object] : objects) {
    for (const std::string& symbol : object.defines) {
      if (!definer.emplace(symbol, &object).second) shared.insert(symbol);
    }
  }
  for (const std::string& symbol : shared)
    definer.erase(symbol);

  // Edges, and the uses against the layers' order.
  int faults = 0;
  std::map<std::string, std::map<std::string, std::string>> edges;  // from -> to -> a symbol
  for (const auto& [name, object] : objects) {
    for (const std::string& symbol : object.uses) {
      const auto found = definer.find(symbol);
      if (found == definer.end() || found->second == &object) continue;
      const Object& to = *found->second;
      edges[name].emplace(to.name, symbol);
      if (to.layer != object.layer && layersBelow[object.layer].count(to.layer) == 0) {
        std::printf("wrong way: %s (layer %s) uses %s of %s (layer %s)\n", name.c_str(),
                    object.layer.c_str(), Demangled(symbol).c_str(), to.name.c_str(),
                    to.layer.c_str());
        ++faults;
      }
    }
  }

  // Cycles: Tarjan's strongly connected components.
  std::map<std::string, int> index;
  std::map<std::string, int> low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  int counter = 0;
  const auto strongConnect = [&](const std::string& start, auto&& self) -> void {
    index[start] = low[start] = counter++;
    stack.push_back(start);
    onStack.insert(start);
    for (const auto& [to, symbol] : edges[start]) {
      if (index.count(to) == 0) {
        self(to, self);
        low[start] = std::min(low[start], low[to]);
      } else if (onStack.count(to) != 0) {
        low[start] = std::min(low[start], index[to]);
      }
    }
    if (low[start] != index[start]) return;
    std::vector<std::string> component;
    for (;;) {
      const std::string member = stack.back();
      stack.pop_back();
      onStack.erase(member);
      component.push_back(member);
      if (member == start) break;
    }
    if (component.size() < 2) return;
    ++faults;
    std::printf("cycle of %zu objects:\n", component.size());
    const std::set<std::string> members(component.begin(), component.end());
    for (const std::string& member : component) {
      for (const auto& [to, symbol] : edges[member]) {
        if (members.count(to) != 0) {
          std::printf("  %s -> %s (%s)\n", member.c_str(), to.c_str(), Demangled(symbol).c_str());
        }
      }
    }
  };
  for (const auto& [name, object] : objects)
    if (index.count(name) == 0) strongConnect(name, strongConnect);

  std::size_t edgeCount = 0;
  for (const auto& [from, to] : edges)
    edgeCount += to.size();
  std::printf("layer_graph: %zu objects in %zu layers, %zu dependencies, %d faults\n",
              objects.size(), layersBelow.size(), edgeCount, faults);
  return faults == 0 ? 0 : 1;
}
