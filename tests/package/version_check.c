/* One version everywhere: the library's smf_version and smf_version_number, the headers'
   SMF_VERSION, the CMake project's version (given as SMF_PROJECT_VERSION) and the first entry of
   debian/changelog (its path the first argument) must all say the same. */
#include <stdio.h>
#include <string.h>

#include "smf_api.h"

static int differ(const char *what, const char *said, const char *expected)
{
    if (strcmp(said, expected) == 0)
        return 0;
    printf("%s says %s, the library %s\n", what, said, expected);
    return 1;
}

int main(int argc, char **argv)
{
    const char *version = smf_version();
    char text[64];
    int failed = 0;
    snprintf(text, sizeof text, "%d.%d.%d", SMF_VERSION_MAJOR, SMF_VERSION_MINOR, SMF_VERSION_PATCH);
    failed |= differ("smf_api.h", text, version);
    failed |= differ("CMake", SMF_PROJECT_VERSION, version);
    if (smf_version_number() != (unsigned)SMF_VERSION ||
        SMF_VERSION != SMF_VERSION_MAJOR * 10000L + SMF_VERSION_MINOR * 100L + SMF_VERSION_PATCH) {
        printf("smf_version_number() %u, SMF_VERSION %ld\n", smf_version_number(), (long)SMF_VERSION);
        failed = 1;
    }
    FILE *changelog = argc > 1 ? fopen(argv[1], "r") : NULL;
    char line[256], upstream[64] = "";
    if (!changelog || !fgets(line, sizeof line, changelog) || sscanf(line, "%*s (%63[^-)]", upstream) != 1) {
        printf("cannot read the version in %s\n", argc > 1 ? argv[1] : "(no changelog given)");
        return 1;
    }
    fclose(changelog);
    failed |= differ("debian/changelog", upstream, version);
    if (!failed)
        printf("version %s everywhere\n", version);
    return failed;
}
