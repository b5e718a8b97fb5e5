// Keeps the test kit a valid library while it holds no fake device yet.
namespace kxtest {
int kit_version() {
    return 1;
}
}  // namespace kxtest
