// The graph image of the shown analysis view: size, the safe replacement of
// an existing file, the export appearance only while drawing, and the
// page's "Save Graph" with its chooser, remembered folder and failure alert.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CALDelegate.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "CalibrateComponent.h"
#include "GraphDisplay.h"
#include "GraphImageExport.h"
#include "testsupport/alert_probe.h"
#include "testsupport/gui.h"
#include "testsupport/scratch.h"
#include "testsupport/widgets.h"

namespace {

// Notes the plot's export flag whenever it is drawn.
class ExportStyleProbe final : public juce::Component {
 public:
  explicit ExportStyleProbe(GraphDisplay& plot) : graph(plot) { setInterceptsMouseClicks(false, false); }
  // Adds one entry per paint, so the vector tells both how often the plot was drawn and which
  // appearance was set each time.
  void paint(juce::Graphics&) override { seen.push_back(graph.exportStyle); }
  std::vector<bool> seen;

 private:
  GraphDisplay& graph;
};

// The reset in SetUp runs after the members are built, the one in TearDown before they are
// destroyed, so both happen while the controller exists.
class GraphExport : public testing::Test {
 protected:
  void SetUp() override { resetProgramState(); }
  void TearDown() override { resetProgramState(); }

  // Decodes as PNG whatever the extension says. Data that is no PNG gives a null image, whose
  // width and height are 0, so the size checks of the callers fail on it.
  static juce::Image readBack(const juce::File& file) {
    juce::FileInputStream in(file);
    return juce::PNGImageFormat().decodeImage(in);
  }

  testsupport::ScratchEnvironment scratch;
  testsupport::ScriptedUiForTest ui;
  CALDelegate delegate;
};

TEST_F(GraphExport, FourTimesThePlotReplacingALongerFileWhole) {
  GraphDisplay plot(delegate, 0);
  plot.setSize(600, 300);
  // As a visible child the probe is painted whenever the plot is, including when the export draws
  // the plot into its image.
  ExportStyleProbe probe(plot);
  plot.addAndMakeVisible(probe);
  probe.setBounds(0, 0, 10, 10);

  const juce::File file(scratch.path("graph.png"));
  // 4 MiB of filler, longer than the PNG to come. Writing over the start of the old file without
  // cutting it would leave filler behind the image, which the size and tail checks catch.
  juce::MemoryBlock longer(4 << 20);
  longer.fillWith(0x5a);
  ASSERT_TRUE(file.replaceWithData(longer.getData(), longer.getSize()));
  ASSERT_TRUE(writeGraphImage(plot, file));
  const juce::Image image = readBack(file);
  EXPECT_EQ(image.getWidth(), 2400);
  EXPECT_EQ(image.getHeight(), 1200);
  EXPECT_LT(file.getSize(), static_cast<juce::int64>(longer.getSize()));
  juce::MemoryBlock written;
  ASSERT_TRUE(file.loadFileAsData(written));
  const auto* bytes = static_cast<const unsigned char*>(written.getData());
  const char tail[] = {'I', 'E', 'N', 'D'};
  // A PNG closes with the IEND chunk: 4 bytes of length, 4 of type, 4 of checksum. The type
  // therefore starts 8 bytes before the end of the file.
  EXPECT_EQ(std::memcmp(bytes + written.getSize() - 8, tail, 4), 0) << "the PNG ends the file";

  // One entry: the export drew the plot a single time, with the flag set. The next check shows
  // that the flag is cleared again afterwards.
  EXPECT_EQ(probe.seen, std::vector<bool>{true});
  EXPECT_FALSE(plot.exportStyle);
}

TEST_F(GraphExport, AFailedWriteLeavesWhatWasThere) {
  GraphDisplay plot(delegate, 3);
  plot.setSize(200, 100);
  // A folder in the way: the image cannot be renamed over it.
  const juce::File folder(scratch.path("shots"));
  const juce::File blocked = folder.getChildFile("graph.png");
  ASSERT_TRUE(blocked.createDirectory());
  // This file shows whether the failed export removed or emptied the folder that stood in its way.
  ASSERT_TRUE(blocked.getChildFile("inside.txt").replaceWithText("kept"));
  EXPECT_FALSE(writeGraphImage(plot, blocked));
  EXPECT_TRUE(blocked.isDirectory());
  EXPECT_EQ(blocked.getChildFile("inside.txt").loadFileAsString(), "kept");
  EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << "no temporary file left";
  // Folders that cannot be written into.
  EXPECT_FALSE(writeGraphImage(plot, juce::File(scratch.path("missing/graph.png"))));
  // /proc takes no new files from any user, so this fails even when the tests run as root, whom
  // folder permissions would not stop.
  EXPECT_FALSE(writeGraphImage(plot, juce::File("/proc/voq-graph.png")));
}

TEST_F(GraphExport, SaveGraphAsksForTheFileAndRemembersItsFolder) {
  CALPreferences preferences{"VOQ Calibration"};
  // Only a pointer to a local is installed. The preferences are declared before the page, so they
  // outlive it, and the null pointer at the end removes them before they go.
  installPreferences(&preferences);
  CalibrateComponent page(delegate);
  page.setSize(1000, 700);
  GraphDisplay* plot = page.display->currentGraph();
  ASSERT_NE(plot, nullptr) << "the Overview view has a plot";

  // A cancelled chooser must leave no folder behind, so the key is still absent after the click.
  ui->answerChooser(std::nullopt);
  page.saveGraphButton->triggerClick();
  widgettest::pump();
  EXPECT_FALSE(preferences.containsKey(CALPreferences::lastDataFileDirectoryKey));

  const juce::File folder(scratch.path("pictures"));
  ASSERT_TRUE(folder.createDirectory());
  ui->answerChooser(folder.getChildFile("overview.png"));
  page.saveGraph();
  const auto shown = ui->shown();
  ASSERT_EQ(shown.size(), 2u);
  // Index 1 is the second chooser; index 0 is the cancelled one.
  EXPECT_EQ(shown[1].kind, "save");
  EXPECT_EQ(shown[1].title, "Save graph image as...");
  EXPECT_EQ(preferences.getValue(CALPreferences::lastDataFileDirectoryKey), folder.getFullPathName());
  const juce::Image image = readBack(folder.getChildFile("overview.png"));
  EXPECT_EQ(image.getWidth(), plot->getWidth() * 4);
  EXPECT_EQ(image.getHeight(), plot->getHeight() * 4);

  // A name typed without extension gets ".png".
  ui->answerChooser(folder.getChildFile("detail"));
  page.saveGraph();
  EXPECT_TRUE(folder.getChildFile("detail.png").existsAsFile());
  EXPECT_FALSE(folder.getChildFile("detail").exists());

  // A folder that cannot be written into: /proc.
  ui->answerChooser(juce::File("/proc/voq-overview.png"));
  ui->expectAlert("ERROR!", "Could not save the graph.", "OK");
  {
    std::vector<ui::Icon> icons;
    testsupport::AlertProbe probe([&](const ui::Alert& alert) { icons.push_back(alert.icon); });
    page.saveGraph();
    // Comparing whole vectors also checks the count: one alert, with the warning icon. Its texts
    // are checked by the expectation above.
    EXPECT_EQ(icons, std::vector<ui::Icon>{ui::Icon::warning});
  }
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(preferences.getValue(CALPreferences::lastDataFileDirectoryKey), folder.getFullPathName())
      << "not the failed save's folder";
  installPreferences(nullptr);
}

}  // namespace
