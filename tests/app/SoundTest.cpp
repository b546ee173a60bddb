// The sound cues: which file is opened when, the silencing after a failure, and the real
// sound files with the real player.
#include "tests/support/FormFixture.h"

#include "platform/Wav.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QScrollBar>

#include <filesystem>

using testsupport::FormFixture;

using testsupport::WorkingDirectory;

namespace {

using Log = std::vector<std::string>;

// Runs the body with the working directory set to dir, then goes back, also on a throw.
template <class F> void InDirectory(const std::filesystem::path& dir, F body) {
    const WorkingDirectory inside(dir);
    body();
}

} // namespace

TEST(WorkingDirectoryTest, ComesBackEvenWhenTheBodyThrows) {
    const auto before = std::filesystem::current_path();
    testsupport::TempDir elsewhere;
    EXPECT_THROW(InDirectory(elsewhere.path(), [] { throw std::runtime_error("in the body"); }),
                 std::runtime_error);
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(FormFixture, TheSameCueIsOpenedOnceAnotherCueOpensAgain) {
    form->PlayCue("Klick.wav");
    EXPECT_EQ(form->ViewState.SoundState, 2);
    EXPECT_EQ(form->ViewState.LastCue, "Klick.wav");
    form->PlayCue("Klick.wav");
    EXPECT_EQ(Cues(), (Log{"open Klick.wav", "play", "play"}));
    cues.clear();
    form->PlayCue("Tevla.wav");
    form->PlayCue("Klick.wav");
    EXPECT_EQ(Cues(), (Log{"open Tevla.wav", "play", "open Klick.wav", "play"}));
    cues.clear();
    form->PlayCue("klick.wav"); // names are compared byte for byte
    EXPECT_EQ(Cues(), (Log{"open klick.wav", "play"}));
}

TEST_F(FormFixture, AMissingCueSilencesEveryLaterCue) {
    MakeForm({"Tevla.wav"});
    form->ScrollBar3->setValue(1); // Klick
    form->AboutVYL2Click();        // Tevla fails to load
    EXPECT_EQ(form->ViewState.SoundState, -1);
    EXPECT_EQ(form->ViewState.LastCue, "Klick.wav") << "the failed name is not kept";
    EXPECT_EQ(messages.size(), 1u) << "only the About box itself, no word about the sound";
    form->ScrollBar3->setValue(2);
    form->Information1Click();
    EXPECT_EQ(Cues(), (Log{"open Klick.wav", "play", "open Tevla.wav"}));
}

TEST_F(FormFixture, CuesAreLookedUpInTheStartFolderHoweverLongItsPath) {
    std::filesystem::path deep = dir.path();
    for (int i = 0; i < 6; ++i)
        deep /= "a-rather-long-folder-name-for-the-sounds";
    std::filesystem::create_directories(deep);
    ASSERT_GT(deep.string().size(), 200u);
    InDirectory(deep, [&] { MakeForm(); });
    form->PlayCue("Vario.wav");
    EXPECT_EQ(lastSoundPath, (deep / "Vario.wav").string());
    EXPECT_EQ(form->ViewState.SoundState, 2);
}

TEST_F(FormFixture, OpeningAMapElsewhereLeavesTheCuesInTheStartFolder) {
    testsupport::TempDir start, maps;
    InDirectory(start.path(), [&] { MakeForm(); });
    form->PlayCue("Klick.wav");
    ASSERT_EQ(lastSoundPath, (start.path() / "Klick.wav").string());
    mapfile::MapBuilder b;
    const std::string map = (maps.path() / "map.vyl").string();
    ASSERT_TRUE(b.write(map));
    // A dialog that moves the working directory to the map's folder, as some do: a cue not
    // loaded yet is still found where the viewer started.
    InDirectory(start.path(), [&] {
        form->ExecuteOpenDialog = [&](OpenDialogState& s) {
            std::filesystem::current_path(maps.path());
            s.fileName = QString::fromStdString(map);
        };
        form->Open1Click();
        ASSERT_EQ(std::filesystem::current_path(), maps.path());
        cues.clear();
        form->Information1Click();
    });
    EXPECT_EQ(form->ViewState.MapFileName, map);
    EXPECT_EQ(Cues(), (Log{"open Vario.wav", "play"}));
    EXPECT_EQ(lastSoundPath, (start.path() / "Vario.wav").string());
    EXPECT_EQ(form->ViewState.SoundState, 2);
}

TEST(SoundFilesTest, AreShortValidWavFiles) {
    for (const char* name : {"Klick.wav", "Tevla.wav", "Vario.wav"}) {
        std::string error;
        const auto info = platform::ReadWavInfo(std::string(VYL_SOUND_DIR) + "/" + name, error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->formatTag, 1) << name;
        EXPECT_EQ(info->bitsPerSample, 16) << name;
        EXPECT_EQ(info->sampleRate, 44100) << name;
        EXPECT_GT(info->seconds(), 0.01) << name;
        EXPECT_LT(info->seconds(), 1.0) << name;
    }
    std::string error;
    EXPECT_FALSE(platform::ReadWavInfo(std::string(VYL_SOUND_DIR) + "/none.wav", error));
    EXPECT_NE(error.find("none.wav"), std::string::npos);
}

TEST_F(FormFixture, TheRealPlayerPlaysOrGoesSilentWithoutAWord) {
    form.reset();
    std::unique_ptr<TForm1> real;
    InDirectory(VYL_SOUND_DIR, [&] {
        real = std::make_unique<TForm1>(platform::CreateAudioPlayer());
        real->PlayCue("Klick.wav");
    });
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(exceptions.empty());
    if (QMediaDevices::audioOutputs().isEmpty()) {
        EXPECT_EQ(real->ViewState.SoundState, -1);
        std::printf("[ NOTE     ] no audio output on this machine: the cues went silent\n");
    } else {
        EXPECT_EQ(real->ViewState.SoundState, 2);
        EXPECT_EQ(real->ViewState.LastCue, "Klick.wav");
    }
    // A file that is not a WAV fails to open, whatever the machine has.
    const std::string bogus = dir.file("Klick.wav");
    mapfile::MapBuilder().write(bogus);
    InDirectory(dir.path(), [&] {
        TForm1 other(platform::CreateAudioPlayer());
        other.PlayCue("Klick.wav");
        EXPECT_EQ(other.ViewState.SoundState, -1);
    });
}
