#pragma once
// The PC speaker as a square wave through the host's sound device.  Tone
// changes are stamped with the program's clock and land at the matching
// sample, so that a tone lasts as long as the program held it, whatever the
// device's buffer size.  Without a sound device the speaker is silent.
//
// A sound device that is open keeps its thread waking at every buffer,
// silence or not; after RestAfterUs of silence the device is closed (it
// rests), and the next tone opens it again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include <SDL.h>

namespace platform::window {

class SpeakerAudio {
public:
    static constexpr int SampleRate = 48000;
    static constexpr std::int16_t Amplitude = 6000;
    // Silence this long lets the device rest.
    static constexpr std::uint64_t RestAfterUs = 2000000;
    // Tone changes waiting for the sound thread at most; past that the
    // newest change replaces the one before it (the speaker ends as the
    // program left it).
    static constexpr std::size_t MaxChanges = 256;

    // Clock gives the program's time in microseconds (called from the
    // sound thread too).
    explicit SpeakerAudio(std::function<std::uint64_t()> clock) : clock_(std::move(clock)) {}
    ~SpeakerAudio() { Close(); }

    // False when there is no sound device (the speaker is then silent for
    // good).
    bool Open();
    void Close();
    // There is a sound device (open, or resting).
    bool Is_Open() const { return available_; }
    // The device is open now (its thread runs).
    bool Is_Playing() const { return device_ != 0; }

    // The speaker from time Us on: a tone of Hz, or silence for 0.  A tone
    // opens a resting device.
    void Set_Tone(std::uint64_t us, unsigned hz);

    // The time from which the device may rest, or ~0 while it plays a tone
    // or is not open.
    std::uint64_t Rest_Due_Us() const;
    // Lets the device rest when it is due at Now_Us and the sound thread
    // has played every change; true when it rested.
    bool Rest_If_Due(std::uint64_t now_us);

    // Figures for the benchmark: how often the device was opened, and the
    // longest time from a tone that opened it to the sound thread's first
    // buffer (its first samples).
    std::uint64_t Opens() const { return opens_; }
    std::uint64_t Longest_Reopen_Us() const;

private:
    bool Open_Device();
    void Close_Device();
    bool Changes_Pending() const;
    // Appends a change (the mutex held).
    void Push(std::uint64_t us, unsigned hz);
    static void Callback(void* self, Uint8* stream, int bytes);
    void Fill(std::int16_t* samples, int count);

    struct Change {
        std::uint64_t us;
        unsigned hz;
    };

    std::function<std::uint64_t()> clock_;
    SDL_AudioDeviceID device_ = 0;
    bool available_ = false;
    bool subsystem_ = false;
    // The system's sound library, held open with its reports silenced for
    // as long as the process runs (SDL may load and unload it meanwhile).
    void* sound_library_ = nullptr;
    // The program's side: the last tone asked for and since when.
    unsigned tone_hz_ = 0;
    std::uint64_t tone_since_us_ = 0;
    std::uint64_t opens_ = 0;

    // Changes not yet played, oldest first (a ring, so that the sound
    // thread never allocates).
    mutable std::mutex mutex_;
    std::array<Change, MaxChanges> changes_{};
    std::size_t first_ = 0, count_ = 0;
    // Set when a tone opened the device: its time, until the first buffer.
    std::uint64_t reopen_tone_us_ = ~0ull;
    std::uint64_t longest_reopen_us_ = 0;

    // The sound thread's own state (reset at every opening).
    bool started_ = false;
    std::uint64_t sample_ = 0;    // samples written so far
    std::int64_t origin_us_ = 0;  // program time of sample 0
    unsigned hz_ = 0;
    std::uint64_t phase_ = 0;  // in 1/SampleRate of a period, times hz
};

}  // namespace platform::window
