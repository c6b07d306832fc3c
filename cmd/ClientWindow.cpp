// The window side of dunmarel: drawing and input through render/.

#include <cstdio>

#include "cmd/ClientOptions.h"

namespace cmd {

int RunWindow(ShopApp&, const ClientOptions&) {
    std::fprintf(stderr, "dunmarel: the window build is not available yet; run with --headless\n");
    return 2;
}

bool TakeHeadlessShot(engine::Scene&, const std::string&, std::string& error) {
    error = "needs the window build";
    return false;
}

} // namespace cmd
