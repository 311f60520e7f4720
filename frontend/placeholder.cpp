// Replaced by the SDL2 frontend.
namespace kh { int frontendPlaceholder() { return 0; } }
