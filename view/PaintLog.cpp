// PaintLog.
#include "view/PaintLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace morva::view {

void logPaint(const void* view, std::uint64_t endSeq, std::int64_t costUs)
{
    static std::FILE* const out = [] {
        const char* path = std::getenv("MORVA_PAINT_LOG");
        return path != nullptr && *path != '\0' ? std::fopen(path, "a") : nullptr;
    }();
    if (out == nullptr)
        return;
    const auto now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    std::fprintf(out, "%lld %p %llu %lld\n", static_cast<long long>(now.count()), view,
                 static_cast<unsigned long long>(endSeq), static_cast<long long>(costUs));
    // The benchmark ends the program with a signal: each line goes out at once.
    std::fflush(out);
}

} // namespace morva::view
