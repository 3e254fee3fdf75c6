// Where the sound starts in a 16-bit PCM WAV file.
#ifndef BENCH_WAV_ONSET_H
#define BENCH_WAV_ONSET_H

struct wav_onset {
    long frame;         // the first frame with a sample beyond the threshold; -1 when none is
    unsigned rate;      // frames a second
};

// 0 on success; 1 when the file cannot be read or is not 16-bit PCM.
int find_wav_onset(const char *path, int threshold, wav_onset *out);

#endif
