// The part of zlib the game uses, for the browser build (which has no
// zlib): the CRC-32 of the recording's check sums, implemented by the
// devices layer's browser backend (src/devices/IO_web.cpp) with zlib's own
// polynomial and result.
#ifndef VRNH_WEB_ZLIB_H
#define VRNH_WEB_ZLIB_H

#include <cstddef>

typedef unsigned char Bytef;
typedef unsigned long uLong;
typedef size_t z_size_t;

uLong crc32_z(uLong crc, const Bytef *buf, z_size_t len);

#endif
