#include "exchange/csvexport.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/errors.h"
#include "trainer/results/resultslog.h"

namespace exchange {

namespace {

// Read beyond a stretch: the rest of its last line, as far as its row needs
// it.  A row is made from the first 114 columns of a line, so a longer line
// gives the same row when it is cut there.
constexpr std::size_t kOverhang = 4096;

unsigned ThreadCount(std::size_t stretches) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>({cores, kCsvMaxThreads, std::max<std::size_t>(stretches, 1)}));
}

// Adds the rows of the lines that start in [from, to) of the log, split as
// the log's lines are split.
bool ConvertStretch(const services::ScrambledSnapshot& log, std::size_t from, std::size_t to, std::string& buffer,
                    CsvRows& rows) {
  // One byte in front tells whether a line starts at from.
  const std::size_t begin = from == 0 ? 0 : from - 1;
  const std::size_t end = std::min(log.Length(), to + kOverhang);
  if (buffer.size() < end - begin) buffer.resize(end - begin);
  if (log.Read(begin, buffer.data(), end - begin) != static_cast<long>(end - begin)) return false;
  const std::string_view data(buffer.data(), end - begin);
  std::size_t pos = 0;
  if (from > 0) {
    const std::size_t nl = data.find('\n');
    if (nl == std::string_view::npos) return true;  // inside a line that began before
    pos = nl + 1;
  }
  const char* limit = data.data() + (to - begin);
  trainer::ForEachLogLine(data.substr(pos), [&](std::string_view line) {
    if (line.data() >= limit) return false;
    rows.Add(line);
    return true;
  });
  return true;
}

}  // namespace

CsvExport WriteResultsCsv(const services::ScrambledSnapshot& log, const CsvFilter& filter, ExportFile& file,
                          std::size_t stretch) {
  CsvExport result;
  result.written = file.Write(kCsvHeader);
  const std::size_t length = log.Length();
  const std::size_t stretches = (length + stretch - 1) / stretch;
  const unsigned threads = ThreadCount(stretches);
  // The rows of a stretch wait in a slot until those before them are
  // written: a thread that is done goes on with the next stretch instead of
  // waiting for its turn.  Stretch i goes to slot i mod the slot count.
  struct Slot {
    CsvRows rows;
    bool done = false;
    bool read = true;
  };
  std::vector<Slot> slots(2 * threads, Slot{CsvRows(filter, stretch / 2 + 8192)});
  std::mutex mutex;  // guards everything below and the slots' flags
  std::condition_variable slotFreed;
  std::size_t next = 0;  // the next stretch to convert
  std::size_t turn = 0;  // the next stretch to write
  bool writing = false, failed = !result.written;
  auto work = [&] {
    std::string buffer;
    std::unique_lock lock(mutex);
    for (;;) {
      slotFreed.wait(lock, [&] { return next >= stretches || failed || next < turn + slots.size(); });
      if (next >= stretches || failed) break;
      const std::size_t i = next++;
      Slot& slot = slots[i % slots.size()];
      lock.unlock();
      slot.read = ConvertStretch(log, i * stretch, std::min(length, (i + 1) * stretch), buffer, slot.rows);
      lock.lock();
      slot.done = true;
      if (writing) continue;  // the thread that writes takes these rows too
      // Whatever is ready is written in order, the lock given up meanwhile.
      writing = true;
      while (turn < stretches && slots[turn % slots.size()].done) {
        Slot& ready = slots[turn % slots.size()];
        if (!ready.read) {
          result.read = false;
          failed = true;
        } else if (!failed) {
          lock.unlock();
          const bool written = file.Write(ready.rows.Text());
          lock.lock();
          if (!written) {
            result.written = false;
            failed = true;
          }
        }
        ready.rows.Clear();
        ready.done = false;
        ++turn;
        slotFreed.notify_all();
      }
      writing = false;
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  for (const Slot& slot : slots) {
    result.rows += slot.rows.Rows();
    result.undated += slot.rows.Undated();
  }
  if (!result.read) services::SetErrorCode(services::kDeviceIoError);
  return result;
}

}  // namespace exchange
