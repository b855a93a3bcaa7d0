#pragma once
// The PC speaker as a square wave through the host's sound device.  Tone
// changes are stamped with the program's clock and land at the matching
// sample, so that a tone lasts as long as the program held it, whatever the
// device's buffer size.  Without a sound device the speaker is silent.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include <SDL.h>

namespace platform::window {

class SpeakerAudio {
public:
    static constexpr int SampleRate = 48000;
    static constexpr std::int16_t Amplitude = 6000;

    // Clock gives the program's time in microseconds (called from the
    // sound thread too).
    explicit SpeakerAudio(std::function<std::uint64_t()> clock) : clock_(std::move(clock)) {}
    ~SpeakerAudio() { Close(); }

    // False when there is no sound device (the speaker is then silent).
    bool Open();
    void Close();
    bool Is_Open() const { return device_ != 0; }

    // The speaker from time Us on: a tone of Hz, or silence for 0.
    void Set_Tone(std::uint64_t us, unsigned hz);

private:
    static void Callback(void* self, Uint8* stream, int bytes);
    void Fill(std::int16_t* samples, int count);

    std::function<std::uint64_t()> clock_;
    SDL_AudioDeviceID device_ = 0;
    // The system's sound library, held open with its reports silenced for
    // as long as the process runs (SDL may load and unload it meanwhile).
    void* sound_library_ = nullptr;
    int buffer_samples_ = 0;
    std::mutex mutex_;
    struct Change {
        std::uint64_t us;
        unsigned hz;
    };
    std::deque<Change> changes_;
    // The sound thread's own state.
    bool started_ = false;
    std::uint64_t sample_ = 0;    // samples written so far
    std::int64_t origin_us_ = 0;  // program time of sample 0
    unsigned hz_ = 0;
    std::uint64_t phase_ = 0;  // in 1/SampleRate of a period, times hz
};

}  // namespace platform::window
