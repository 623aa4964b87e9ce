// Forwarding libwayland-client's log into ours.
#include "Platform/Os/WaylandLog.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Log/Log.h"

namespace Os {

namespace {

using WaylandLogHandler = void (*)(const char* format, va_list args);
using SetWaylandLogHandler = void (*)(WaylandLogHandler handler);

void ForwardWaylandMessage(const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    const size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n')
        text[length - 1] = '\0';
    LogPrint(LOG_DEBUG, "wayland: %s", text);
}

} // namespace

void RouteWaylandLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept loaded for the life of the process: the handler is stored in it.
        void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
        if (!library)
            return;
        if (auto set = reinterpret_cast<SetWaylandLogHandler>(dlsym(library, "wl_log_set_handler_client")))
            set(&ForwardWaylandMessage);
    });
}

} // namespace Os
