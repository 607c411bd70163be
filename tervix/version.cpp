// The runtime's version text, shown by `tervix --version`.
namespace tvx {
const char* runtimeVersion() { return "0.1.0"; }
}  // namespace tvx
