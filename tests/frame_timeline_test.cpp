// The frame timeline of a recording against the table of cases that the
// page's timeline is held to as well (tests/recording_cases.json, whose
// "about" says how to read it): each case's pictures shown in turn, then
// the frames it gives and what they covered.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "frame_timeline.h"
#include "support/case_names.h"

namespace rc {
namespace {

using nlohmann::json;

constexpr int kPaletteSize = 16;
constexpr int kGreyStep = 17;  // colour i of the table's palette is the grey 17 i, so 15 is white

json read_table() {
  std::ifstream in(RASTERCLASS_SOURCE_DIR "/tests/recording_cases.json");
  return json::parse(in);
}

// A picture as the table describes it.
IndexedImage picture_of(const json& described) {
  IndexedImage picture;
  picture.width = described.at("size").at(0);
  picture.height = described.at("size").at(1);
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
  for (const json& box : described.value("boxes", json::array())) {
    const int left = box.at(0), top = box.at(1), width = box.at(2), height = box.at(3), index = box.at(4);
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) picture.pixels[y * picture.width + x] = static_cast<uint8_t>(index);
  }
  for (int i = 0; i < kPaletteSize; ++i) {
    const auto grey = static_cast<uint8_t>(kGreyStep * i);
    picture.palette.push_back({grey, grey, grey});
  }
  picture.palette[0] = picture.palette[described.value("background", 0)];
  return picture;
}

using Pictures = std::map<std::string, IndexedImage>;

// A case, with the table's pictures by name. The cases share one set of
// pictures: gtest copies every case's parameter as the suite registers,
// in every run of the executable, and whole copies of the pictures were
// most of each run's start-up.
struct Case {
  std::string name;
  json content;
  std::shared_ptr<const Pictures> pictures;
};

std::vector<Case> table_cases() {
  const json table = read_table();
  auto pictures = std::make_shared<Pictures>();
  for (const auto& [name, described] : table.at("pictures").items()) (*pictures)[name] = picture_of(described);
  std::vector<Case> cases;
  for (const json& content : table.at("cases")) cases.push_back({content.at("name"), content, pictures});
  return cases;
}

// The name of the table's picture that a frame shows.
std::string name_of(const IndexedImage& picture, const Pictures& pictures) {
  for (const auto& [name, known] : pictures) {
    if (known.width == picture.width && known.height == picture.height && known.pixels == picture.pixels &&
        known.palette == picture.palette)
      return name;
  }
  return "a picture not in the table";
}

// Names the case in gtest's messages.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class RecordingCase : public testing::TestWithParam<Case> {};

TEST_P(RecordingCase, GivesTheFramesOfTheTable) {
  const Case& c = GetParam();
  FrameTimeline timeline;
  json frames = json::array();
  // every frame as the table writes it, in the order they are handed over
  auto collect = [&] {
    for (const FrameTimeline::Frame& frame : timeline.completed()) {
      const FrameTimeline::Area& area = frame.area;
      frames.push_back({{"picture", name_of(frame.picture, *c.pictures)},
                        {"start", frame.start},
                        {"delays", frame.delays},
                        {"area", {area.left, area.top, area.width(), area.height()}}});
    }
  };
  for (const json& event : c.content.at("events")) {
    timeline.shown(c.pictures->at(event.at(0)), event.at(1), event.at(2));
    collect();
  }
  const json& finish = c.content.at("finish");
  timeline.finish(c.pictures->at(finish.at(0)), finish.at(1));
  collect();

  const json& expected = c.content.at("frames");
  ASSERT_EQ(frames.size(), expected.size()) << "frames given:\n" << frames.dump(1);
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], expected[i]) << "frame " << i;
  EXPECT_EQ(json({timeline.covered_width(), timeline.covered_height()}), c.content.at("screen"));
}

INSTANTIATE_TEST_SUITE_P(Table, RecordingCase, testing::ValuesIn(table_cases()), test::CaseName{});

}  // namespace
}  // namespace rc
