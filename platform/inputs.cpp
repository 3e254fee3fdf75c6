// The registry of inputs: the input backends built in (input_backend_list.inc, written by CMake
// from their registrations), numbered one after another as the outputs are.
#include "input.h"

#include <new>

namespace smf {

#define SMF_INPUT_BACKEND(name) extern const input_backend name##_input_backend;
#include "input_backend_list.inc"
#undef SMF_INPUT_BACKEND

namespace {

const input_backend *const built_in[] = {
#define SMF_INPUT_BACKEND(name) &name##_input_backend,
#include "input_backend_list.inc"
#undef SMF_INPUT_BACKEND
    nullptr,
};
constexpr size_t built_in_count = sizeof built_in / sizeof built_in[0] - 1;

}  // namespace

const input_backend *const *registered_input_backends(size_t *count)
{
    *count = built_in_count;
    return built_in;
}

std::vector<std::string> input_names()
{
    try {
        std::vector<std::string> names;
        for (size_t i = 0; i < built_in_count; ++i)
            built_in[i]->list(&names);
        return names;
    } catch (const std::bad_alloc &) {
        return {};
    }
}

// The backends before the one that numbers id are listed now, so that the numbers are those of
// a listing now; the last one finds out by opening whether it has the source.
std::unique_ptr<input_device> open_input(unsigned id, open_failure *failure)
{
    *failure = open_failure{};
    try {
        unsigned first = 0;
        for (size_t i = 0; i < built_in_count; ++i) {
            const bool last = i + 1 == built_in_count;
            std::vector<std::string> names;
            if (!last)
                built_in[i]->list(&names);
            if (last || id - first < names.size()) {
                std::unique_ptr<input_device> opened = built_in[i]->open(id - first, failure);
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

// The last registered first: JACK before the ALSA sequencer, so that where a JACK server runs the
// port is on it (its users connect programs there); without one, the sequencer's.
std::unique_ptr<input_device> open_own_input(const char *name, open_failure *failure)
{
    *failure = open_failure{OPEN_NOT_BUILT, std::string()};
    try {
        for (size_t i = built_in_count; i-- > 0;) {
            if (!built_in[i]->open_own)
                continue;
            open_failure tried;
            std::unique_ptr<input_device> opened = built_in[i]->open_own(name, &tried);
            if (opened) {
                *failure = open_failure{};
                return opened;
            }
            *failure = tried;
            if (failure->why == OPEN_OK)
                failure->why = OPEN_FAILED;
        }
    } catch (const std::bad_alloc &) {
        failure->why = OPEN_NO_MEMORY;
    }
    return nullptr;
}

}  // namespace smf
