#pragma once

// Text and files the tests make and read back.

#include <cstddef>
#include <string>

// Deterministic text of `size` bytes: mostly letters of both cases, with
// newlines, digits, punctuation, NUL and bytes from 0x80 up.
std::string mixed_text(std::size_t size, unsigned seed = 1);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
