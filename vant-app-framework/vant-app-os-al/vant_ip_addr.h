// IPv4 and IPv6 addresses as text: conversion and syntax checks.
#pragma once

#include <cstdint>

// Dotted-quad text of the 4 bytes (first octet first) into str (at least 16 bytes). 0, or -1.
int ConvertIPv4ArrayToStr(const uint8_t *addr, char *str, unsigned size);
// Dotted-quad text of a number whose most significant byte is the first octet. 0, or -1.
int ConvertIPv4NumToStr(uint32_t addr, char *str, unsigned size);
// Standard IPv6 text (zero compression) of 16 bytes in network order into str (at least 46
// bytes). 0, or -1.
int ConvertIPv6NumToStr(const uint8_t *addr, char *str, unsigned size);

// 1 when the text is a valid address (IPv4: four decimal numbers 0-255 with dots); 0 otherwise.
int vant_is_ipv4_addr(const char *str);
int vant_is_ipv6_addr(const char *str);
// 1 when the text is an IPv4 address whose set bits form one run from the top bit (0.0.0.0 and
// 255.255.255.255 included); 0 otherwise.
int vant_is_ipv4_netmask(const char *str);
