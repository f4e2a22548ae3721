// Loading sounds: the manifest media/sounds.txt and what the engine says about files that are
// missing, are no Ogg Vorbis or are damaged; and a stream whose damage only shows while it plays.
#include "tests/test_audio_fixtures.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace brisamo::audio::testing {
namespace {

namespace fs = std::filesystem;

// A media folder of the test's own under the build folder, emptied for each test.
struct MediaDir {
    fs::path dir;
    explicit MediaDir(const std::string& name)
        : dir(fs::path(BRISAMO_BINARY_DIR) / "test_audio_media" / name) {
        fs::remove_all(dir);
        fs::create_directories(dir / "snd");
    }
    void write(const std::string& file, const std::vector<unsigned char>& bytes) const {
        std::ofstream out(dir / file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    void manifest(const std::string& text) const { std::ofstream(dir / "sounds.txt") << text; }
};

TEST(AudioLoading, ManifestRegistersSoundsByNameWithTheStreamsLength) {
    MediaDir media("good");
    media.write("snd/a.ogg", ogg(sweep(1.25)));
    media.write("snd/b.ogg", ogg(tone(0.5, 440, 0.3)));
    // Each listed length must agree with the stream's own (see LengthDisagrees below).
    media.manifest("# sounds\n\nsoundd1 snd/a.ogg 1.25\n  song1\tsnd/b.ogg 0.5  # trailing\n");
    Engine engine;
    ASSERT_EQ(engine.load_manifest(media.dir), "");
    EXPECT_DOUBLE_EQ(engine.length(engine.sound("soundd1")), 1.25);
    EXPECT_DOUBLE_EQ(engine.length(engine.sound("song1")), 0.5);
    EXPECT_EQ(engine.sound_name(engine.sound("song1")), "song1");
    EXPECT_EQ(engine.sound("nothing").kind, Handle::Kind::none);
}

std::vector<unsigned char> damaged_checksum() {
    std::vector<unsigned char> b = ogg(sweep(3));
    const Page p = pages_of(b)[3];
    b[p.start + p.header_len + p.body_len / 2] ^= 0x5a;
    return b;
}

std::vector<unsigned char> page_missing() {
    std::vector<unsigned char> b = ogg(sweep(3));
    const Page p = pages_of(b)[3];
    b.erase(b.begin() + static_cast<long>(p.start),
            b.begin() + static_cast<long>(p.start + p.header_len + p.body_len));
    return b;
}

std::vector<unsigned char> random_bytes() {
    std::mt19937 random(7);
    std::vector<unsigned char> b(5000);
    for (auto& c : b) c = static_cast<unsigned char>(random());
    return b;
}

std::vector<unsigned char> with_ogg_magic_then_noise() {
    std::vector<unsigned char> b = random_bytes();
    b[0] = 'O', b[1] = 'g', b[2] = 'g', b[3] = 'S';
    return b;
}

std::vector<unsigned char> truncated(std::size_t keep_percent) {
    std::vector<unsigned char> b = ogg(sweep(3));
    b.resize(b.size() * keep_percent / 100);
    return b;
}

struct BadCase {
    const char* name;
    std::string manifest;
    std::function<std::vector<unsigned char>()> file;  // written as snd/x.ogg; none if empty
    std::string names;                                 // what the message must name
    std::string says;                                  // and what it must say
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class AudioBadMedia : public ::testing::TestWithParam<BadCase> {};

TEST_P(AudioBadMedia, GivesOneLineNamingTheFile) {
    const BadCase& c = GetParam();
    MediaDir media(c.name);
    if (c.file) media.write("snd/x.ogg", c.file());
    if (!c.manifest.empty()) media.manifest(c.manifest);
    Engine engine;
    const std::string error = engine.load_manifest(media.dir);
    EXPECT_NE(error.find(c.names), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

const std::string one = "x snd/x.ogg 3.0\n";

INSTANTIATE_TEST_SUITE_P(
    Table, AudioBadMedia,
    ::testing::Values(
        BadCase{"NoManifest", "", nullptr, "sounds.txt", "cannot open"},
        BadCase{"MissingFile", one, nullptr, "snd/x.ogg", "cannot open"},
        BadCase{"EmptyFile", one, [] { return std::vector<unsigned char>(); }, "snd/x.ogg",
                "empty"},
        BadCase{"RandomBytes", one, random_bytes, "snd/x.ogg", "not an Ogg Vorbis"},
        BadCase{"OggMagicThenNoise", one, with_ogg_magic_then_noise, "snd/x.ogg", "damaged"},
        BadCase{"NotVorbis", one,
                [] {
                    std::vector<unsigned char> b = ogg(sweep(1));
                    const Page p = pages_of(b)[0];
                    b[p.start + p.header_len + 1] = 'x';  // the codec id "vorbis"
                    fix_checksum(b, p);
                    return b;
                },
                "snd/x.ogg", "not an Ogg Vorbis"},
        BadCase{"TruncatedInHeaders", one, [] { return truncated(2); }, "snd/x.ogg", "damaged"},
        BadCase{"TruncatedInAudio", one, [] { return truncated(60); }, "snd/x.ogg", "truncated"},
        BadCase{"BadChecksum", one, damaged_checksum, "snd/x.ogg", "damaged: bad data"},
        BadCase{"PageMissing", one, page_missing, "snd/x.ogg", "damaged: page 3 is missing"},
        BadCase{"OtherSampleRate", one, [] { return encode_vorbis(tone(0.5, 440, 0.3), 1, 44100); },
                "snd/x.ogg", "44100 Hz"},
        BadCase{"TwoFields", "x snd/x.ogg\n", nullptr, "sounds.txt:1", "expected"},
        BadCase{"LengthNotANumber", "# c\nx snd/x.ogg long\n", nullptr, "sounds.txt:2",
                "not a number"},
        BadCase{"LengthNaN", "x snd/x.ogg nan\n", [] { return ogg(sweep(3)); }, "sounds.txt:1",
                "not a number"},
        BadCase{"LengthNegative", "x snd/x.ogg -3\n", [] { return ogg(sweep(3)); }, "sounds.txt:1",
                "above 0"},
        BadCase{"LengthDisagreesWithTheStream", "x snd/x.ogg 3.0001\n",
                [] { return ogg(sweep(3)); }, "snd/x.ogg",
                "its stream is 3.000000 s long, but the sound list gives 3.000100 s"},
        BadCase{"PathOutsideTheMediaFolder", "x ../x.ogg 3.0\n", nullptr, "sounds.txt:1",
                "outside the media folder"},
        BadCase{"PathToADevice", "x /dev/zero 3.0\n", nullptr, "sounds.txt:1",
                "outside the media folder"},
        BadCase{"PathToADirectory", "x snd 3.0\n", nullptr,
                "snd: not a regular file (listed for x)", ""},
        BadCase{"SameNameTwice", one + one, [] { return ogg(sweep(3)); }, "snd/x.ogg",
                "exists already"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AudioLoading, StreamDamagedInsideEndsItsVoiceCleanlyWhilePlaying) {
    // Intact as Ogg (checksums fixed) but with audio packets the decoder refuses, well after
    // the first audio page, so loading accepts it and the damage shows only while decoding.
    std::vector<unsigned char> bytes = ogg(sweep(8));
    const std::size_t spoiled = pages_of(bytes).size() / 2;
    spoil_packets(bytes, spoiled);
    Rig rig;
    std::vector<std::string> faults;
    rig.engine.set_fault_log([&](const std::string& line) { faults.push_back(line); });
    Handle s = rig.add("hurt", bytes);
    ASSERT_EQ(s.kind, Handle::Kind::sound);
    ASSERT_DOUBLE_EQ(rig.engine.length(s), 8.0);
    Handle v = rig.engine.start(s, 0, true);
    int frames = 0;
    while (rig.engine.is_playing(v) && frames < 60 * 20) {
        for (float x : rig.step()) ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= 1.0f);
        ++frames;
    }
    rig.step();
    EXPECT_LT(frames, 8 * 60);  // ended at the damage, did not loop on
    ASSERT_GE(rig.count("voice_end"), 1);
    EXPECT_EQ(rig.events.back().detail.rfind("damaged: ", 0), 0u) << rig.events.back().detail;
    EXPECT_EQ(rig.engine.underruns(), 0u);
    // The sound itself is still there and starts again.
    Handle again = rig.engine.start(s, 0, false);
    EXPECT_TRUE(rig.engine.is_playing(again));
    // The damage is logged once, naming the file, however often its voices end on it.
    for (int i = 0; i < 60 * 10 && rig.engine.is_playing(again); ++i) rig.step();
    rig.step();
    EXPECT_EQ(rig.count("voice_end"), 2);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].rfind("hurt.ogg: damaged: ", 0), 0u) << faults[0];
}

// ---- recordings that arrive after start-up (the web build) --------------------------------

TEST(AudioLoading, RecordingThatArrivesLaterPlaysAsIfItHadBeenThere) {
    MediaDir media("later");
    media.manifest("a snd/a.ogg 1.25\nb snd/b.ogg 0.5\n");
    Rig waiting;
    ASSERT_EQ(waiting.engine.load_manifest(media.dir, Engine::Recordings::later), "");
    const Handle a = waiting.engine.sound("a");
    EXPECT_DOUBLE_EQ(waiting.engine.length(a), 1.25);  // from the list, before any file
    EXPECT_FALSE(waiting.engine.has_recording("a"));
    EXPECT_FALSE(waiting.engine.has_recording("nothing"));

    // A voice of it is a voice: it plays, seeks and tells its place, but stands silent.
    const Handle v = waiting.engine.start(a, 0, false);
    EXPECT_TRUE(waiting.engine.is_playing(v));
    waiting.engine.set_position(v, 0.5);
    for (int i = 0; i < 10; ++i)
        for (float x : waiting.step()) ASSERT_EQ(x, 0.0f);
    EXPECT_DOUBLE_EQ(waiting.engine.position(v), 0.5);

    // Once its file is in, the voice plays on exactly as a voice of a sound loaded at start-up
    // that was started and moved to the same place.
    const std::vector<unsigned char> bytes = ogg(sweep(1.25));
    media.write("snd/a.ogg", bytes);
    ASSERT_EQ(waiting.engine.recording_arrived("a"), "");
    EXPECT_TRUE(waiting.engine.has_recording("a"));
    EXPECT_FALSE(waiting.engine.has_recording("b"));
    Rig loaded;
    const Handle ref = loaded.engine.start(loaded.add("a", bytes), 0, false);
    loaded.engine.set_position(ref, 0.5);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(waiting.step(), loaded.step()) << "frame " << i;
    EXPECT_DOUBLE_EQ(waiting.engine.position(v), loaded.engine.position(ref));
    EXPECT_GT(waiting.engine.position(v), 0.5);

    EXPECT_NE(waiting.engine.recording_arrived("a").find("here already"), std::string::npos);
    EXPECT_NE(waiting.engine.recording_arrived("c").find("no such sound"), std::string::npos);
}

TEST(AudioLoading, RecordingThatArrivesWrongGivesOneLine) {
    struct Case {
        const char* name;
        std::string manifest;
        std::vector<unsigned char> file;  // none: the file never came
        const char* says;
    };
    const Case cases[] = {
        {"missing", "x snd/x.ogg 1.25\n", {}, "snd/x.ogg: cannot open"},
        {"damaged", "x snd/x.ogg 3\n", damaged_checksum(), "snd/x.ogg: damaged"},
        {"other length", "x snd/x.ogg 2\n", ogg(sweep(1.25)),
         "60000 sample frames long, but the sound list gives 96000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaDir media(std::string("later_") + c.name);
        media.manifest(c.manifest);
        if (!c.file.empty()) media.write("snd/x.ogg", c.file);
        Engine engine;
        ASSERT_EQ(engine.load_manifest(media.dir, Engine::Recordings::later), "");
        const std::string error = engine.recording_arrived("x");
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_FALSE(engine.has_recording("x"));
    }
    // A length the list cannot mean, when it is the only length there is until the file comes.
    for (const char* length : {"0", "-1", "nan", "1e9"}) {
        MediaDir media("later_length");
        media.manifest(std::string("x snd/x.ogg ") + length + "\n");
        Engine engine;
        const std::string error = engine.load_manifest(media.dir, Engine::Recordings::later);
        EXPECT_NE(error.find("sounds.txt:1: length"), std::string::npos) << length << ": " << error;
    }
}

TEST(AudioLoading, CommittedMediaLoadAndAgreeWithTheirListedLengths) {
    const fs::path media = BRISAMO_MEDIA_DIR;
    if (!fs::exists(media / "sounds.txt")) GTEST_SKIP() << "no media/sounds.txt in this checkout";
    Engine engine;
    ASSERT_EQ(engine.load_manifest(media), "");
    // Where the recordings arrive later (the web build), the list's lengths stand in for the
    // streams' until they do: they are the same to the sample frame.
    Engine later;
    ASSERT_EQ(later.load_manifest(media, Engine::Recordings::later), "");
    std::ifstream in(media / "sounds.txt");
    std::string line;
    int sounds = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, file;
        double listed = 0;
        fields >> name >> file >> listed;
        EXPECT_NEAR(engine.length(engine.sound(name)), listed, 0.001) << name;
        EXPECT_EQ(later.length(later.sound(name)), engine.length(engine.sound(name))) << name;
        ++sounds;
    }
    EXPECT_EQ(sounds, 12 + 19);  // the prayers' narrations and the songs
}

}  // namespace
}  // namespace brisamo::audio::testing
