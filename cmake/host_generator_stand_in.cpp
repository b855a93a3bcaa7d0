// The WebAssembly build's stand-in for a generator: the build runs the host
// build's generator in its place (cmake/host_generators.cmake).
int main() { return 1; }
