// The index file reader with a valid header and fuzzed records, the
// directory lines, and a file-list load of every directory.
#include <cstring>
#include <string>

#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/textstream.h"
#include "frame/locations.h"
#include "frame/state.h"
#include "frame/status.h"
#include "fuzz_common.h"

namespace {

// The lines give the directory both split over two quoted fields and whole in the first with the
// second empty; one description has a comma inside its quotes.
const char catalogue[] =
    "\"GAMES/\",\"CARDS\",\"SOLITR.ZIP\",AB,12345,B,920314,\"Solitaire, with 5 variants\"\r\n"
    "GAMES/CARDS,,POKER.ZIP,,2345,B,910314,Poker\r\n"
    "UTILS/DISK,,DSKCHK22.ZIP,,48211,B,911102,Disk checker\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string dataPath = fuzzDirectory() + "/cat.txt";
    static std::string indexPath = fuzzDirectory() + "/cat.x";
    static bool prepared = false;
    if (!prepared) {
        // The size less 1 leaves out the string's closing zero. The file is written once and then
        // serves every input.
        writeBytes(dataPath, catalogue, sizeof catalogue - 1);
        prepared = true;
    }
    fuzzScreen();
    std::strcpy(dataFilePath, upper(dataPath).c_str());
    std::strcpy(indexFilePath, upper(indexPath).c_str());
    FindRecord info;
    if (findFile(&info, dataFilePath) != 0) return 0;
    // Time, date and size are taken from the real data file so that the header agrees with it, and
    // the fuzzed records behind it get read rather than the index being refused as out of date.
    IndexHeader header;
    std::memcpy(header.signature, "PELDRA01", 8);
    header.dataTime = info.time;
    header.dataDate = info.date;
    header.dataSize = info.size;
    // The header goes in as its raw bytes, with the input directly behind it.
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(data), size);
    writeBytes(indexPath, bytes.data(), bytes.size());
    try {
        loadDirectoryIndex();
        for (DirNode* d = directoryHead; d; d = masterNextDir(d)) {
            // Each list is freed before the next is loaded, so only one is held at a time.
            FileNode* chain = loadFileList(d);
            freeFileChain(&chain);
        }
    } catch (const platform::headless::ProgramExit&) {
    } catch (const platform::headless::KeysExhausted&) {
    }
    // Reached after a normal end and after either exception, so that directories and status from
    // this input don't carry over into the next.
    releaseProgramState();
    statusCode = 0;
    return 0;
}
