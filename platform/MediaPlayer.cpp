#include "platform/MediaPlayer.h"
#include "platform/Wav.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace platform {

namespace {

class AudioPlayer : public MediaPlayer {
public:
    void open(const std::string& path) override {
        effect_.reset(); // closing stops a sound still playing
        std::string error;
        if (!ReadWavInfo(path, error)) throw MediaDeviceError(error);
        // The sound effect reports a missing device only later; ask first.
        if (QMediaDevices::audioOutputs().isEmpty())
            throw MediaDeviceError("No audio output is available");
        effect_ = std::make_unique<QSoundEffect>();
        effect_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    }

    void play() override {
        if (!effect_) throw MediaDeviceError("No sound is open");
        if (!effect_->isPlaying()) effect_->play();
    }

private:
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace

std::unique_ptr<MediaPlayer> CreateAudioPlayer() {
    return std::make_unique<AudioPlayer>();
}

} // namespace platform
