#!/bin/sh
# Writes a WAV to standard output: 4 seconds of a 441 Hz square wave, 16-bit stereo at 44,100 Hz,
# the disc's audio track, made here so that the example needs no audio file of its own. Its
# samples are +4369 and -4369, bytes that are never zero, so that the shell holds them.
set -e
le32() { # the 4 bytes of a number, least significant first
    printf "\\$(printf %o $(($1 & 255)))\\$(printf %o $(($1 >> 8 & 255)))"
    printf "\\$(printf %o $(($1 >> 16 & 255)))\\$(printf %o $(($1 >> 24 & 255)))"
}
bytes=705600 # 4 seconds of 4-byte samples
printf 'RIFF'
le32 $((36 + bytes))
printf 'WAVEfmt '
le32 16
printf '\001\000\002\000' # PCM, 2 channels
le32 44100
le32 176400
printf '\004\000\020\000' # 4 bytes a sample, 16 bits
printf 'data'
le32 $bytes
high=$(printf '\021\021\021\021')
low=$(printf '\357\356\357\356')
period=
i=0
while [ $i -lt 50 ]; do
    period=$period$high
    i=$((i + 1))
done
i=0
while [ $i -lt 50 ]; do
    period=$period$low
    i=$((i + 1))
done
i=0
while [ $i -lt $((bytes / 400)) ]; do
    printf '%s' "$period"
    i=$((i + 1))
done
