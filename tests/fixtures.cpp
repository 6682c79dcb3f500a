/*
 * Makes repeatable pseudo-random text from a seed and moves whole files to and from strings in
 * binary, throwing std::runtime_error where a file cannot be opened or written.
 */
#include "fixtures.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

std::string mixed_text(std::size_t size, unsigned seed) {
    // The NUL is added as a char, since appending a literal stops at its first NUL.
    static const std::string alphabet =
        std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;_%@[`{\n\t") +
        '\0' + "\x7f\x80\xc3\xa9\xe9\xff";
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text(size, '\0');
    for (char& c : text) c = alphabet[pick(random)];
    return text;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void write_file(const std::string& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary);
    file << contents;
    // Flushing before the check reports a failed buffered write here; the destructor would swallow
    // it.
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}
