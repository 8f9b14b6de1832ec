/*
 * Compresses whole channels of float samples to Ogg Vorbis in memory, then writes the result to a
 * file in one go. The stream object takes samples through a fixed chain: analysis buffer, blocks,
 * packets, then pages whose bytes are appended to the output. Headers must go in first, then the
 * audio in order, then one call with a count of 0 that ends the stream and releases what the
 * encoder still holds.
 */
#include "OggEncoder.h"

#include "FileWriting.h"
#include "Synth.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kStreamSerial = 0x47525631; // fixed for identical output on every run
constexpr int kChunkSamples = 4096;

using Bytes = std::vector<unsigned char>;

// Owns the libvorbis/libogg state for one encode, in the library's order.
class VorbisStream {
public:
    // After a refused setup only the info and comment structs are initialised; ready_ records
    // this, so the destructor clears just what was set up. Callers must check ready() before
    // writing anything.
    VorbisStream(int channels, float quality) {
        vorbis_info_init(&info_);
        ready_ = vorbis_encode_init_vbr(&info_, channels, synth::kSampleRate, quality) == 0;
        vorbis_comment_init(&comment_);
        if (!ready_)
            return;
        vorbis_comment_add_tag(&comment_, "ENCODER", "Gorvane mediagen");
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        ogg_stream_init(&stream_, kStreamSerial);
    }
    ~VorbisStream() {
        if (ready_) {
            ogg_stream_clear(&stream_);
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
        }
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    // The library structs own memory and point at one another, so a copy would refer to the
    // original's state and free it twice.
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    bool ready() const { return ready_; }

    void writeHeaders(Bytes& out) {
        ogg_packet header, headerComment, headerCode;
        vorbis_analysis_headerout(&dsp_, &comment_, &header, &headerComment, &headerCode);
        ogg_stream_packetin(&stream_, &header);
        ogg_stream_packetin(&stream_, &headerComment);
        ogg_stream_packetin(&stream_, &headerCode);
        ogg_page page;
        // Flushing forces the headers out even though their pages are not full, so the first audio
        // packet starts on a new page, as the Vorbis mapping onto Ogg requires.
        while (ogg_stream_flush(&stream_, &page))
            append(out, page);
    }

    // Hands samples [start, start+count) of every channel to the encoder (count 0 ends it)
    // and appends whatever pages are complete.
    void encode(Bytes& out, const std::vector<std::vector<float>>& channels, std::size_t start,
                int count) {
        if (count > 0) {
            // The library owns this buffer and lends room for count samples per channel; channels
            // must therefore have the number of entries given to the constructor.
            float** buffer = vorbis_analysis_buffer(&dsp_, count);
            for (std::size_t c = 0; c < channels.size(); ++c)
                std::copy_n(channels[c].begin() + static_cast<std::ptrdiff_t>(start), count, buffer[c]);
        }
        vorbis_analysis_wrote(&dsp_, count);
        // The encoder holds samples back until it has enough for a block, so one call may yield no
        // blocks or several.
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet)) {
                ogg_stream_packetin(&stream_, &packet);
                ogg_page page;
                // A page comes out once enough data has gathered, or when the last packet has been
                // queued, so the end needs no separate flush.
                while (!ended_ && ogg_stream_pageout(&stream_, &page)) {
                    append(out, page);
                    ended_ = ogg_page_eos(&page) != 0;
                }
            }
        }
    }

private:
    // The page only points into the stream's own storage, which later calls reuse, so its bytes
    // are copied at once.
    static void append(Bytes& out, const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }

    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    ogg_stream_state stream_;
    bool ready_ = false;
    bool ended_ = false;
};

} // namespace

bool writeOggVorbis(const std::string& path, const std::vector<std::vector<float>>& channels, float quality) {
    if (channels.empty() || channels.size() > 2) {
        std::fprintf(stderr, "mediagen: %s: Ogg output takes one or two channels\n", path.c_str());
        return false;
    }
    const std::size_t length = channels[0].size();
    for (const auto& channel : channels) {
        if (channel.size() != length) {
            std::fprintf(stderr, "mediagen: %s: channels differ in length\n", path.c_str());
            return false;
        }
    }
    VorbisStream stream(static_cast<int>(channels.size()), quality);
    if (!stream.ready()) {
        std::fprintf(stderr, "mediagen: %s: the Vorbis encoder refused its settings\n", path.c_str());
        return false;
    }
    Bytes encoded;
    stream.writeHeaders(encoded);
    // The last chunk may be short: 10000 samples go in as 4096, 4096 and 1808. With a length of 0
    // the loop is skipped and only the headers and the ending call remain.
    for (std::size_t start = 0; start < length; start += kChunkSamples) {
        const int count = static_cast<int>(std::min<std::size_t>(kChunkSamples, length - start));
        stream.encode(encoded, channels, start, count);
    }
    stream.encode(encoded, channels, length, 0);
    return writeWholeFile(path, encoded);
}
