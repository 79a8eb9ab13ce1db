// The line rules' forms against each other: every form this CPU runs gives
// what the readable byte-by-byte form gives for the line stops, the field
// ends and a block's text candidates, and what the plain form gives for the
// index build's line scan and Find's region and pivot scans, over a table of
// awkward lines and random ones from a fixed seed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/charset.h"
#include "catalogue/linescan.h"
#include "files/linerules.h"
#include "ui/findfilter.h"

namespace {

using linerules::Form;

// The forms this CPU runs, plain first; the form in use comes back after.
struct EveryForm {
    Form saved = linerules::scanForm();
    std::vector<Form> forms;
    EveryForm() {
        for (Form f : {Form::plain, Form::sse2, Form::avx2, Form::avx512})
            if (linerules::formAvailable(f)) forms.push_back(f);
    }
    ~EveryForm() { linerules::useScanForm(saved); }
    bool onlyPlain() const { return forms.size() == 1; }
};

// A fixed sequence of pseudo-random numbers.
struct Random {
    uint32_t seed;
    uint32_t next(uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xFFFFFF) % below;
    }
};

// A line made of the pieces that the rules tell apart: text, quotes, commas
// inside quotes and out, every line end and lone carriage return, zero
// bytes, byte 26, tabs, high bytes and pieces longer than 255 characters.
std::string randomLine(Random& r) {
    std::string line;
    int pieces = 1 + static_cast<int>(r.next(14));
    for (int i = 0; i < pieces; ++i) {
        switch (r.next(16)) {
            case 0:
                line += '"';
                break;
            case 1:
            case 2:
                line += ',';
                break;
            case 3:
                line += "\"a,b\"";
                break;
            case 4:
                line += '\r';
                break;
            case 5:
                line += "\r\n";
                break;
            case 6:
                line += '\n';
                break;
            case 7:
                line += std::string(1, '\0');
                break;
            case 8:
                line += '\x1a';
                break;
            case 9:
                line += '\t';
                break;
            case 10:
                line += static_cast<char>(0x80 + r.next(128));
                break;
            case 11:
                line += std::string(200 + r.next(120), "xQ"[r.next(2)]);
                break;
            default:
                for (uint32_t n = 1 + r.next(12); n > 0; --n) line += "abqzRSE920101 ."[r.next(15)];
        }
    }
    return line + (r.next(3) == 0 ? "\n" : "\r\n");
}

// Catalogue-like lines, mostly of the kind the build takes whole, some with
// the bytes it leaves to the line reader.
std::string randomCatalogueLine(Random& r) {
    const char* directories[] = {"GAMES/,CARDS,", "\"GAMES/\",\"CARDS\",", "\"UT,IL\",,", "D,,"};
    std::string line = directories[r.next(4)];
    line += "F" + std::to_string(r.next(1000)) + ".ZIP,AB,1,B,";
    line += r.next(4) == 0 ? "\"92\"0101" : "920101";
    line += ",\"" + std::string(r.next(300), "de, "[r.next(4)]) + "\"";
    if (r.next(8) == 0)
        line.insert(r.next(static_cast<uint32_t>(line.size())), 1, "\r\0\x1a\""[r.next(4)]);
    return line + (r.next(3) == 0 ? "\n" : "\r\n");
}

// The awkward lines, each also cut at every place in a 64-byte block by
// what comes before it.
std::vector<std::string> trickyLines() {
    return {
        "",
        "\n",
        "\r\n",
        "\r",
        "a\rb\n",
        "\"GAMES/\",\"CARDS\",SOLITR.ZIP,AB,12345,B,920314,\"Solitaire, with 5 variants\"\r\n",
        "UTILS/,DISK,FORMAT.ZIP,,1000,A,930101,Disk formatter\n",
        "\"a,b\",c,F,,1,B,\"92,01\",x\r\n",
        "D,,\"F,XY,100,B,920101,x\r\n",
        "\"\"\"\",\",\",,,,,,,,,,\n",
        std::string("DI\0R,,F,,1,B,920101,x\n", 22),
        "D,,F,,1,B,920101,\x1a\n",
        "D,,F,,1,B,920101,x\r\r\n",
        "D,,F,,1,B,920101," + std::string(238, 'x') + "\r\n",
        "D,,F,,1,B,920101," + std::string(239, 'x') + "\r\n",
        "D,,F,,1,B,920101," + std::string(300, 'x') + "\r\r\n",
        "D,,F,,1,B,920101," + std::string(238, 'x') + "\r\rab\n",
        "\"" + std::string(100, ',') + "\"" + std::string(100, ',') + "\n",
        "\xE9t\xE9,\x80\xFF,F,,1,B,\xB0\xB1\xB2\xB3\xB4\xB5,x\n",
        "a\tb,c\x01\x19\x1b,d\n",
    };
}

// The data of one case, followed by 64 bytes that mean nothing and may be
// read (here all of them bytes the rules look for, so that a form that
// takes one of them in shows).
struct Data {
    std::string bytes;
    uint32_t length;
    const char* data() const { return bytes.data(); }
};

Data padded(const std::string& text) {
    return {text + std::string(32, '\n') + std::string(16, ',') + std::string(16, '"'),
            static_cast<uint32_t>(text.size())};
}

// The tricky lines behind 0 to 63 bytes, and random lines, one at a time
// and in runs.
std::vector<Data> cases() {
    std::vector<Data> all;
    for (const std::string& line : trickyLines())
        for (int shift = 0; shift < 64; shift += 7)
            all.push_back(padded(std::string(shift, 'y') + line));
    Random r{1};
    for (int i = 0; i < 300; ++i) all.push_back(padded(randomLine(r)));
    for (int i = 0; i < 60; ++i) {
        std::string run;
        for (int n = 1 + static_cast<int>(r.next(30)); n > 0; --n)
            run += r.next(2) ? randomLine(r) : randomCatalogueLine(r);
        all.push_back(padded(run));
    }
    return all;
}

bool sameEnds(const linerules::FieldEnds& a, const linerules::FieldEnds& b) {
    if (a.length != b.length || a.count != b.count || a.quoted != b.quoted) return false;
    return std::memcmp(a.at, b.at, a.count * sizeof a.at[0]) == 0;
}

TEST(LineRules, EveryFormFindsTheLineStopsAndFieldEndsOfTheReadableOne) {
    EveryForm every;
    const std::vector<Data> all = cases();
    for (Form form : every.forms) {
        SCOPED_TRACE(linerules::formName(form));
        ASSERT_TRUE(linerules::useScanForm(form));
        for (size_t c = 0; c < all.size(); ++c) {
            const Data& d = all[c];
            // From every place up to the second block, to the end and to
            // places inside a block.
            for (uint32_t from = 0; from <= d.length && from < 130; ++from)
                for (uint32_t end :
                     {d.length, (from + d.length) / 2, from + (d.length - from) % 64})
                    ASSERT_EQ(linerules::nextLineStop(d.data(), from, end),
                              linerules::nextLineStopPlain(d.data(), from, end))
                        << "case " << c << " from " << from << " end " << end;
            for (unsigned most : {1u, 2u, 7u, 8u})
                for (uint32_t length : {d.length, d.length / 2, d.length % 64}) {
                    linerules::FieldEnds fast, plain;
                    linerules::findFieldEnds(d.data(), length, most, &fast);
                    linerules::findFieldEndsPlain(d.data(), length, most, &plain);
                    ASSERT_TRUE(sameEnds(fast, plain))
                        << "case " << c << " most " << most << " length " << length;
                }
        }
    }
}

TEST(LineRules, EveryFormFindsATextsCandidatesInABlockAsTheReadableOne) {
    EveryForm every;
    Random r{7};
    const char alphabet[] = "aAbBzZ,\"\r\n\x1a\0\xE9\xC9 9";
    for (Form form : every.forms) {
        SCOPED_TRACE(linerules::formName(form));
        ASSERT_TRUE(linerules::useScanForm(form));
        for (int i = 0; i < 2000; ++i) {
            linerules::TextSamples s = {};
            s.count = 1 + static_cast<int>(r.next(4));
            uint32_t offset = r.next(3);
            for (int j = 0; j < s.count; ++j) {
                s.offsets[j] = offset;
                offset += 1 + r.next(12);
                s.bytes[j] = "abz,9 \xE9"[r.next(7)];
                s.folds[j] = s.bytes[j] >= 'a' && s.bytes[j] <= 'z' ? 0x20 : 0;
            }
            // Few kinds of bytes, so that candidates are many.
            std::string block(128 + 64, ' ');
            for (char& c : block) c = alphabet[r.next(sizeof alphabet - 1)];
            linerules::TextBlock fast = linerules::scanTextBlock(s, block.data());
            linerules::TextBlock plain = linerules::scanTextBlockPlain(s, block.data());
            ASSERT_EQ(fast.candidates, plain.candidates) << i;
            ASSERT_EQ(fast.lineFeeds, plain.lineFeeds) << i;
            ASSERT_EQ(fast.dropped, plain.dropped) << i;
            ASSERT_EQ(fast.commas, plain.commas) << i;
        }
    }
}

// The build's scan: the same lines, bounds and raw prefix in every form,
// for data cut at any length (a line cut at a block's edge or the data's),
// and in the wide forms' way for many short directories too.
TEST(LineRules, EveryFormTakesTheBuildLinesOfThePlainForm) {
    EveryForm every;
    if (every.onlyPlain()) GTEST_SKIP() << "only the plain form is compiled in or runs here";
    const std::vector<Data> all = cases();
    auto scan = [](Form form, const Data& d, uint32_t length, std::vector<BuildLine>* lines,
                   RawPrefix* prefix, bool shortRuns) {
        linerules::useScanForm(form);
        lines->assign(64, BuildLine{});
        *prefix = {};
        prefix->shortRuns = shortRuns;
        uint32_t n = scanBuildLines(d.data(), length, lines->data(), 64, prefix);
        lines->resize(n);
    };
    std::vector<std::pair<Form, bool>> ways;
    for (Form form : every.forms)
        for (bool shortRuns : {false, true}) ways.emplace_back(form, shortRuns);
    for (size_t c = 0; c < all.size(); ++c) {
        const Data& d = all[c];
        for (uint32_t length : {d.length, d.length - d.length % 64, d.length / 3}) {
            std::vector<BuildLine> want, got;
            RawPrefix wantPrefix, gotPrefix;
            scan(Form::plain, d, length, &want, &wantPrefix, false);
            for (auto [form, shortRuns] : ways) {
                scan(form, d, length, &got, &gotPrefix, shortRuns);
                ASSERT_EQ(got.size(), want.size()) << linerules::formName(form) << " case " << c
                                                   << " length " << length << " " << shortRuns;
                for (size_t i = 0; i < want.size(); ++i) {
                    SCOPED_TRACE(i);
                    const BuildLine &g = got[i], &w = want[i];
                    EXPECT_EQ(g.start, w.start);
                    EXPECT_EQ(g.length, w.length);
                    EXPECT_EQ(g.next, w.next);
                    EXPECT_EQ(g.firstEnd, w.firstEnd);
                    EXPECT_EQ(g.secondEnd, w.secondEnd);
                    EXPECT_EQ(g.prefix, w.prefix);
                    EXPECT_EQ(g.dateFrom, w.dateFrom);
                    EXPECT_EQ(g.dateTo, w.dateTo);
                    EXPECT_EQ(g.sameRaw, w.sameRaw);
                }
                ASSERT_EQ(gotPrefix.length, wantPrefix.length);
                EXPECT_EQ(std::memcmp(gotPrefix.bytes, wantPrefix.bytes, gotPrefix.length), 0);
            }
        }
    }
}

// The same over runs of many kilobytes, taken as the build takes them (400
// lines a call, a line the scan leaves passed over), so that the wide
// forms' windows end inside lines and begin again; the joined directory of
// every line that begins a raw prefix too.
TEST(LineRules, EveryFormTakesTheBuildLinesOfLongRunsAsThePlainForm) {
    EveryForm every;
    if (every.onlyPlain()) GTEST_SKIP() << "only the plain form is compiled in or runs here";
    Random r{11};
    for (int run = 0; run < 6; ++run) {
        std::string text;
        while (text.size() < 40000) {
            std::string line = randomCatalogueLine(r);
            for (int same = static_cast<int>(r.next(run % 2 ? 3 : 40)); same >= 0; --same)
                text += r.next(40) == 0 ? randomLine(r) : line;
        }
        const Data d = padded(text);
        struct Taken {
            std::vector<BuildLine> lines;
            std::vector<std::string> directories;
        };
        auto take = [&](Form form) {
            linerules::useScanForm(form);
            Taken t;
            RawPrefix prefix = {};
            std::vector<BuildLine> lines(400);
            for (uint32_t at = 0; at < d.length;) {
                uint32_t n =
                    scanBuildLines(d.data() + at, d.length - at, lines.data(), 400, &prefix);
                for (uint32_t i = 0; i < n; ++i) {
                    BuildLine l = lines[i];
                    char directory[buildNameRoom];
                    buildLineDirectory(d.data() + at + l.start, l, directory);
                    t.directories.push_back(l.sameRaw ? "" : std::string(directory, buildNameRoom));
                    l.start += at;
                    t.lines.push_back(l);
                }
                if (n > 0) {
                    at += lines[n - 1].start + lines[n - 1].next;
                    continue;
                }
                const void* feed = std::memchr(d.data() + at, '\n', d.length - at);
                at = feed ? static_cast<uint32_t>(static_cast<const char*>(feed) - d.data()) + 1
                          : d.length;
                prefix.length = 0;
            }
            return t;
        };
        const Taken want = take(Form::plain);
        for (Form form : every.forms) {
            SCOPED_TRACE(linerules::formName(form));
            const Taken got = take(form);
            ASSERT_EQ(got.lines.size(), want.lines.size()) << "run " << run;
            for (size_t i = 0; i < want.lines.size(); ++i) {
                const BuildLine &g = got.lines[i], &w = want.lines[i];
                ASSERT_TRUE(g.start == w.start && g.length == w.length && g.next == w.next &&
                            g.firstEnd == w.firstEnd && g.secondEnd == w.secondEnd &&
                            g.prefix == w.prefix && g.dateFrom == w.dateFrom &&
                            g.dateTo == w.dateTo && g.sameRaw == w.sameRaw)
                    << "run " << run << " line " << i << " at " << w.start;
                ASSERT_EQ(got.directories[i], want.directories[i])
                    << "run " << run << " line " << i;
            }
        }
    }
}

// Find's scans: the same answer, stop, lines left, bytes left unscanned and
// line feeds kept in every form, for texts whose letters are common, rare
// or cut by quotes.
TEST(LineRules, EveryFormScansFindsRegionsAsThePlainForm) {
    EveryForm every;
    if (every.onlyPlain()) GTEST_SKIP() << "only the plain form is compiled in or runs here";
    const std::vector<Data> all = cases();
    const char* texts[] = {"ab", "zq", "de, d", "xq", "920101", "f1.zip", "qqqq", "e"};
    static LineEnds wantEnds, gotEnds;
    for (size_t c = 0; c < all.size(); ++c) {
        const Data& d = all[c];
        for (const char* text : texts) {
            FindFilter f;
            prepareFindFilter(&f, text);
            // Once with the samples as prepared, once fitted to these bytes
            // (the rarest byte alone, or the rarest few).
            for (int fit = 0; fit < 2; ++fit) {
                if (fit) fitFindFilter(&f, d.data(), d.length);
                for (uint32_t from : {0u, d.length / 2}) {
                    struct Result {
                        RegionScan r;
                        long left;
                        uint32_t unscanned, pivot;
                    };
                    auto run = [&](Form form, LineEnds* ends) {
                        linerules::useScanForm(form);
                        Result x{};
                        x.left = 3;
                        ends->blocks = 0;
                        ends->before[0] = 0;
                        x.r = scanRegion(f, d.data(), d.length, &x.left, from == 0, &x.unscanned,
                                         from, ends);
                        f.pivot = f.length / 2;
                        x.pivot = findPivot(f, d.data(), d.length, from, d.length);
                        return x;
                    };
                    Result want = run(Form::plain, &wantEnds);
                    for (Form form : every.forms) {
                        Result got = run(form, &gotEnds);
                        SCOPED_TRACE(::testing::Message()
                                     << linerules::formName(form) << " case " << c << " text "
                                     << text << " fit " << fit << " from " << from);
                        ASSERT_EQ(got.r.mayMatch, want.r.mayMatch);
                        ASSERT_EQ(got.r.regionEnds, want.r.regionEnds);
                        ASSERT_EQ(got.r.stop, want.r.stop);
                        ASSERT_EQ(got.left, want.left);
                        ASSERT_EQ(got.unscanned, want.unscanned);
                        ASSERT_EQ(got.pivot, want.pivot);
                        ASSERT_EQ(gotEnds.blocks, wantEnds.blocks);
                        for (uint32_t b = 0; b < wantEnds.blocks; ++b)
                            ASSERT_EQ(gotEnds.masks[b], wantEnds.masks[b]) << b;
                    }
                }
            }
        }
    }
}

// Find's pass over the file: every form finds the first place the
// byte-by-byte reference finds, for every pivot of the text, where the
// pivot byte stands in most blocks without its neighbours and where a
// UTF-8 case of s, k or i outside ASCII (ſ, the Kelvin sign, İ, ı) stands
// at any place in a block, whole, cut by a quote or by the data's end, or
// where another byte from the lowest first byte up stands (the blocks then
// compare that bound alone); with both neighbours compared or one.
TEST(LineRules, EveryFormsPassFindsWhatTheReadableOneFinds) {
    EveryForm every;
    const Charset savedCharset = catalogueCharset;
    std::vector<Data> all = cases();
    const std::string otherCases[] = {
        "\xC5\xBFoss",    "so\xC5\xBFs",   "\xE2\x84\xAAiss",  "K\xC4\xB0SS",
        "k\xC4\xB1ss",    "so\xC5\"\xBFs", "\xE2\"\x84\xAAis", "\xC5",
        "\xE2\x84\xA6ss", "\xC4\xBFoss",   "\xD0\x90oss",      "\xC6\x80\xC5",
    };
    for (const std::string& form : otherCases)
        for (int shift = 0; shift < 70; ++shift) {
            std::string line = std::string(shift, 'o') + form;
            all.push_back(padded(line));
            all.push_back(padded(line + ",\"sos soss-\"\r\n" + std::string(80, 's')));
        }
    // Pivot bytes in every block, their neighbours seldom beside them.
    for (int shift = 0; shift < 64; shift += 5) {
        std::string frequent(shift, 'x');
        for (int i = 0; i < 40; ++i) frequent += "ayzzx b\"yzqzy\r\n";
        all.push_back(padded(frequent + "xyzzy"));
    }
    const char* texts[] = {"soss", "kiss", "sikkis", "oostsotsstnt", "xyzzy", "yzzy", "ab", "s"};
    for (Charset charset : {Charset::Utf8, Charset::Cp437})
        for (const char* text : texts) {
            catalogueCharset = charset;
            FindFilter f;
            preparePassFilter(&f, text);
            if (charset == Charset::Utf8 && std::strpbrk(text, "ski")) {
                ASSERT_GT(f.otherCases, 0) << text;
            }
            for (size_t c = 0; c < all.size(); ++c) {
                const Data& d = all[c];
                for (uint32_t k = 0; k < f.length; ++k) {
                    f.pivot = k;
                    // The pivot byte tested alone first, or with its
                    // neighbours, in turn.
                    f.pivotAlone = (c + k) % 2 == 0;
                    // Both neighbours, the one before, the one after; the
                    // first bytes compared each or by their bound.
                    f.pivotBefore = (c + k) % 3 != 2;
                    f.pivotAfter = (c + k) % 3 != 1;
                    f.leadsRare = (c / 2 + k) % 2 == 0;
                    for (uint32_t from : {0u, 1u, d.length / 2}) {
                        uint32_t want = findPivotPlain(f, d.data(), d.length, from, d.length);
                        for (Form form : every.forms) {
                            linerules::useScanForm(form);
                            ASSERT_EQ(findPivot(f, d.data(), d.length, from, d.length), want)
                                << linerules::formName(form) << " case " << c << " text " << text
                                << " pivot " << k << " alone " << f.pivotAlone << " before "
                                << f.pivotBefore << " after " << f.pivotAfter << " bound "
                                << f.leadsRare << " from " << from << " data "
                                << ::testing::PrintToString(
                                       std::string(d.data(), std::min<uint32_t>(d.length, 80)));
                        }
                    }
                }
            }
        }
    catalogueCharset = savedCharset;
}

// PELDRA_SCAN's names, and a form this CPU does not run is never taken.
TEST(LineRules, FormsAreNamedAndOnlyAvailableOnesTaken) {
    EveryForm every;
    EXPECT_STREQ(linerules::formName(Form::plain), "plain");
    EXPECT_STREQ(linerules::formName(Form::sse2), "sse2");
    EXPECT_STREQ(linerules::formName(Form::avx2), "avx2");
    EXPECT_STREQ(linerules::formName(Form::avx512), "avx512");
    EXPECT_TRUE(linerules::formAvailable(Form::plain));
    for (Form f : {Form::plain, Form::sse2, Form::avx2, Form::avx512}) {
        Form before = linerules::scanForm();
        EXPECT_EQ(linerules::useScanForm(f), linerules::formAvailable(f));
        EXPECT_EQ(linerules::scanForm(), linerules::formAvailable(f) ? f : before);
    }
}

}  // namespace
