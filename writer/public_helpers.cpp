// vlq_encode and reverse_bytes under their public names, in an object of their own: nothing in
// the library calls them (it uses writer/encoding.h), so a static link takes this object only for
// a program that calls them and has no definitions of its own, and a program's own definitions
// interpose on nothing the library does.
#include "smf_writer.h"

#include "encoding.h"

int vlq_encode(uint8_t *out, int32_t value)
{
    return smf::vlq_encode(out, value);
}

void reverse_bytes(uint8_t *buffer, int count)
{
    smf::reverse_bytes(buffer, count);
}
