#include "tools/DeflateFile.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {
struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct DeflateEnd {
    void operator()(z_stream *z) const { deflateEnd(z); }
};
} // namespace

bool DeflateFile(const std::string &from, const std::string &to, std::string &error) {
    File in(std::fopen(from.c_str(), "rb"));
    File out(std::fopen(to.c_str(), "wb"));
    if (!in || !out) {
        error = "cannot open " + std::string(in ? to : from);
        return false;
    }
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) {
        error = "deflateInit failed";
        return false;
    }
    std::unique_ptr<z_stream, DeflateEnd> guard(&z);
    std::vector<unsigned char> inBuf(1 << 16), outBuf(1 << 16);
    int flush = Z_NO_FLUSH;
    do {
        const size_t got = std::fread(inBuf.data(), 1, inBuf.size(), in.get());
        if (std::ferror(in.get())) {
            error = "cannot read " + from;
            return false;
        }
        flush = std::feof(in.get()) ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = inBuf.data();
        z.avail_in = static_cast<uInt>(got);
        do {
            z.next_out = outBuf.data();
            z.avail_out = static_cast<uInt>(outBuf.size());
            deflate(&z, flush);
            const size_t have = outBuf.size() - z.avail_out;
            if (std::fwrite(outBuf.data(), 1, have, out.get()) != have) {
                error = "cannot write " + to;
                return false;
            }
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    if (std::fflush(out.get()) != 0 || std::fclose(out.release()) != 0) {
        error = "cannot write " + to;
        return false;
    }
    return true;
}
