#include "cmd/stall.hpp"

namespace cmd::stall {

std::vector<std::string> gitEnvironment(int seconds) {
    return {"GIT_HTTP_LOW_SPEED_LIMIT=" + std::to_string(kLowSpeed),
            "GIT_HTTP_LOW_SPEED_TIME=" + std::to_string(seconds)};
}

}  // namespace cmd::stall
