// The programs outside the build's own packages that some tests run (the CD software, the file
// systems' tools), found by one rule, and what a test says where one is missing.
#pragma once

#include <initializer_list>
#include <string>

namespace quarlow_test {

// A program and the Debian package it comes in.
struct Program {
    const char* name;
    const char* package;
};

// The programs the tests run, as Debian has them.
namespace debian {

inline constexpr Program cdrdao{"cdrdao", "cdrdao"};
inline constexpr Program chdman{"chdman", "mame-tools"};
inline constexpr Program cd_info{"cd-info", "libcdio-utils"};
inline constexpr Program bchunk{"bchunk", "bchunk"};
inline constexpr Program mednafen{"mednafen", "mednafen"};
inline constexpr Program vcdimager{"vcdimager", "vcdimager"};
inline constexpr Program sox{"sox", "sox"};
inline constexpr Program ffmpeg{"ffmpeg", "ffmpeg"};
inline constexpr Program ca65{"ca65", "cc65"};
inline constexpr Program gcc{"gcc", "gcc"};
inline constexpr Program bindfs{"bindfs", "bindfs"};
inline constexpr Program mkfs_exfat{"mkfs.exfat", "exfatprogs"};
inline constexpr Program mount_exfat{"mount.exfat-fuse", "exfat-fuse"};
inline constexpr Program mkfs_xfs{"mkfs.xfs", "xfsprogs"};
inline constexpr Program mkfs_ext4{"mkfs.ext4", "e2fsprogs"};
inline constexpr Program chattr{"chattr", "e2fsprogs"};

} // namespace debian

// The program's path: a regular file the tests may run, in a folder of the PATH or else in
// /usr/games, where Debian installs Mednafen and which root's PATH lacks; empty where there is
// none (and always on Windows, where the tests run none of them).
std::string find_program(const char* name);

// Why a test cannot run every one of the programs: "cdrdao is missing (Debian's cdrdao)", with
// each that is missing and its package; empty where all are found.
std::string missing(std::initializer_list<Program> programs);

} // namespace quarlow_test
