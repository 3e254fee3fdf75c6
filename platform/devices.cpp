// The registry: the backends built in (backend_list.inc, written by CMake from the backends'
// registrations), numbered one after another.
#include "devices.h"

#include <new>

namespace smf {

#define SMF_BACKEND(name) extern const backend name##_backend;
#include "backend_list.inc"
#undef SMF_BACKEND

namespace {

const backend *const built_in[] = {
#define SMF_BACKEND(name) &name##_backend,
#include "backend_list.inc"
#undef SMF_BACKEND
    nullptr,
};
constexpr size_t built_in_count = sizeof built_in / sizeof built_in[0] - 1;

// The output backends, in numbering order.
std::vector<const backend *> outputs()
{
    std::vector<const backend *> found;
    for (size_t i = 0; i < built_in_count; ++i)
        if (built_in[i]->direction == DEVICE_OUTPUT)
            found.push_back(built_in[i]);
    return found;
}

}  // namespace

const backend *const *registered_backends(size_t *count)
{
    *count = built_in_count;
    return built_in;
}

std::vector<std::string> device_names()
{
    try {
        std::vector<std::string> names;
        for (const backend *each : outputs())
            each->list(&names);
        return names;
    } catch (const std::bad_alloc &) {
        return {};
    }
}

// The backend that numbers device id, and the device's place in its list: the backends before it
// are asked for their devices, so that the numbers are those of a listing now. The last backend
// is not listed first: opening finds out whether it has the device.
std::unique_ptr<device> open_device(const open_request &request, open_failure *failure)
{
    *failure = open_failure{};
    try {
        const std::vector<const backend *> in_order = outputs();
        unsigned first = 0;
        for (size_t i = 0; i < in_order.size(); ++i) {
            const bool last = i + 1 == in_order.size();
            std::vector<std::string> names;
            if (!last)
                in_order[i]->list(&names);
            if (last || request.id - first < names.size()) {
                std::unique_ptr<device> opened = in_order[i]->open(request.id - first, request, failure);
                if (!opened && failure->why == OPEN_OK)
                    failure->why = OPEN_FAILED;
                return opened;
            }
            first += static_cast<unsigned>(names.size());
        }
    } catch (const std::bad_alloc &) {
        failure->why = OPEN_NO_MEMORY;
        return nullptr;
    }
    failure->why = OPEN_NO_SUCH_DEVICE;
    return nullptr;
}

bool render_format_built(int format)
{
#ifdef SMF_HAVE_SNDFILE
    return format >= RENDER_WAV && format <= RENDER_OPUS;
#else
    return format == RENDER_WAV;
#endif
}

}  // namespace smf
