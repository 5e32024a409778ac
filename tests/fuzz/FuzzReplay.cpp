// Runs the country-file fuzz target without libFuzzer: every file of a seed corpus, then a fixed
// number of deterministic mutations of them, so that every build (and the sanitizer build)
// exercises the reader with odd input.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTextStream>

// Defined by the country-file fuzz target, which writes the input as a country file, loads it and
// aborts on any broken promise.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

constexpr int mutationRuns = 2000;
constexpr qsizetype maxInputBytes = 64 * 1024;

void run(const QByteArray &input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                           static_cast<size_t>(input.size()));
}

// Bytes that mean something to the reader are favoured, so mutations reach its corners.
char interestingByte(std::mt19937 &random)
{
    static constexpr char bytes[] = {'\t', '\n', '\r', ',', '\x1A', '\0', '5', '.', '\x80', 'A'};
    // With ten listed bytes, pick runs from 0 to 10, so each listed byte has one chance in eleven
    // and 10 falls through to a wholly random byte.
    const auto pick = random() % (sizeof bytes + 1);
    return pick < sizeof bytes ? bytes[pick] : static_cast<char>(random() & 0xFF);
}

void mutateOnce(QByteArray &input, std::mt19937 &random)
{
    // Positions run from 0 up to and including size, so inserts and truncation can also land at
    // the very end.
    const auto at = [&] { return static_cast<qsizetype>(random() % (input.size() + 1)); };
    switch (random() % 5) {
    case 0:
        if (!input.isEmpty())
            input[at() % input.size()] = interestingByte(random);
        break;
    case 1:
        input.insert(at(), QByteArray(1 + random() % 4, interestingByte(random)));
        break;
    case 2:
        // Removes 0 to 15 bytes; a count running past the end is clamped by QByteArray.
        input.remove(at(), static_cast<qsizetype>(random() % 16));
        break;
    case 3: {
        // Copies up to 255 bytes from one position and inserts them at another, independently
        // drawn one.
        const qsizetype from = at();
        input.insert(at(), input.mid(from, static_cast<qsizetype>(random() % 256)));
        break;
    }
    default:
        // Truncating at size leaves the input unchanged.
        input.truncate(at());
        break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        QTextStream(stderr) << "usage: " << argv[0] << " <corpus folder>\n";
        return 2;
    }
    std::vector<QByteArray> seeds;
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile file(corpus.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        seeds.push_back(file.readAll());
        // Each seed runs once as it is, before any mutation.
        run(seeds.back());
    }
    if (seeds.empty()) {
        QTextStream(stderr) << "no seed files in " << corpus.path() << '\n';
        return 1;
    }
    // A fixed seed draws the same mutations on every run, so a finding reproduces.
    std::mt19937 random(20240412u);
    for (int i = 0; i < mutationRuns; ++i) {
        QByteArray input = seeds[random() % seeds.size()];
        // One to eight mutations; the size cap is checked before each step, so a final insert can
        // leave an input somewhat above it.
        const int steps = 1 + static_cast<int>(random() % 8);
        for (int step = 0; step < steps && input.size() < maxInputBytes; ++step)
            mutateOnce(input, random);
        run(input);
    }
    QTextStream(stdout) << seeds.size() << " seeds and " << mutationRuns << " mutations read\n";
    return 0;
}
