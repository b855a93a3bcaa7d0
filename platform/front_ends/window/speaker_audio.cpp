#include "platform/front_ends/window/speaker_audio.h"

#include <dlfcn.h>

#include <cstdlib>

namespace platform::window {

namespace {

// The sound library's reports of what it did not find (no card, no
// device) go to standard error, into the user's terminal, when SDL looks
// for a device; the speaker is silent then, which says enough.
void Quiet_Sound_Library_Report(const char*, int, const char*, int, const char*, ...) {}

void Quieten_Sound_Library(void*& library) {
    if (library) return;
    // SDL opens the same library by this name, and so shares this handle
    // and the report handler set on it.
    library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler")))
        set(&Quiet_Sound_Library_Report);
}

}  // namespace

bool SpeakerAudio::Open() {
    if (device_ != 0) return true;
    Quieten_Sound_Library(sound_library_);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SpeakerAudio::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    buffer_samples_ = have.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SpeakerAudio::Close() {
    if (device_ == 0) return;
    // Tone changes still waiting are played out first (the silence at a
    // program's end among them), for at most a fifth of a second.
    const std::uint64_t until = SDL_GetTicks64() + 200;
    for (;;) {
        bool pending;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending = !changes_.empty();
        }
        if (!pending || SDL_GetTicks64() >= until) break;
        SDL_Delay(5);
    }
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SpeakerAudio::Set_Tone(std::uint64_t us, unsigned hz) {
    if (device_ == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    changes_.push_back({us, hz});
}

void SpeakerAudio::Callback(void* self, Uint8* stream, int bytes) {
    static_cast<SpeakerAudio*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream), bytes / 2);
}

void SpeakerAudio::Fill(std::int16_t* samples, int count) {
    const std::int64_t now = std::int64_t(clock_());
    const std::int64_t buffer_us = std::int64_t(count) * 1000000 / SampleRate;
    std::deque<Change> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        due.swap(changes_);
    }
    // Sample N stands for the program's time Origin + N / SampleRate.  The
    // buffer filled now is taken to start two buffers in the past, so that
    // a change the program made since lands at its own offset even when
    // the sound thread runs a little early.  While the speaker is silent the
    // two clocks are set together at every buffer; during a tone they are
    // left alone, so that the tone lasts exactly as long as the program
    // held it.
    auto sample_us = [](std::uint64_t n) { return std::int64_t(n * 1000000 / SampleRate); };
    if (!started_ || (hz_ == 0 && due.empty())) {
        origin_us_ = now - 2 * buffer_us - sample_us(sample_);
        started_ = true;
    }
    int written = 0;
    auto run = [&](int until) {
        for (; written < until; ++written) {
            if (hz_ == 0) {
                samples[written] = 0;
                continue;
            }
            // Square wave: high for the first half of each period.
            samples[written] = phase_ < std::uint64_t(SampleRate) / 2 ? Amplitude : std::int16_t(-Amplitude);
            phase_ += hz_;
            if (phase_ >= std::uint64_t(SampleRate)) phase_ -= SampleRate;
        }
    };
    std::deque<Change> later;
    for (const Change& c : due) {
        if (!later.empty()) {
            later.push_back(c);
            continue;
        }
        const std::int64_t first_us = origin_us_ + sample_us(sample_);
        std::int64_t at = (std::int64_t(c.us) - first_us) * SampleRate / 1000000;
        if (at >= count) {
            later.push_back(c);
            continue;
        }
        if (at < written) {
            // Late (the sound thread ran ahead): the clocks move so that
            // this change falls here, and the ones after it keep their
            // distances from it.
            origin_us_ -= sample_us(std::uint64_t(written - at));
            at = written;
        }
        run(int(at));
        if (c.hz != hz_) phase_ = 0;
        hz_ = c.hz;
    }
    run(count);
    sample_ += std::uint64_t(count);
    if (!later.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        changes_.insert(changes_.begin(), later.begin(), later.end());
    }
}

}  // namespace platform::window
