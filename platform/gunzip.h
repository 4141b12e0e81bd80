// Decompression of gzip files, for the font files the desktop keeps compressed.
#pragma once

#include <cstddef>
#include <vector>

// The contents of the first member of a gzip file, checked against its length
// and CRC; 0 (and output empty) when the data is not a sound gzip member.
int Gunzip(const unsigned char* data, std::size_t size, std::vector<unsigned char>* output);
