#pragma once
// The hidden media player that plays the sound cues: open is synchronous and throws when the
// file or the audio output cannot be used; play returns at once and lets the sound play on.

#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

class MediaDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    // Closes what is open (stopping its sound), then opens path. Throws MediaDeviceError.
    virtual void open(const std::string& path) = 0;
    // Plays the open sound from its start, or on from where it is while it still sounds.
    virtual void play() = 0;
};

// The player on the machine's default audio output.
std::unique_ptr<MediaPlayer> CreateAudioPlayer();

} // namespace platform
