// A 1920x1080 RGBA PNG (gradients and a checker, written at start by the image writer) into a
// managed A8R8G8B8 texture through the engine's CreateTextureFromFile on the GL backend, with
// glFinish; and the same bytes decoded by stb_image alone, in the same run. The last line
// gives the ratio; the whole load should take at most 1.5 times the decode alone.

#include "engine/file/AppFolder.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"
#include "platform/win32/Window.h"
#include "tools/image/ImageWriter.h"

#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Times loading a PNG into an engine texture against decoding the same PNG with stb_image alone.
// MakePng composes and encodes the picture, and Png keeps the one encoded copy that both
// benchmarks take their input from. The texture benchmark writes those bytes to a temporary folder
// and goes through the engine with a live device, while the decode benchmark works from memory and
// needs neither. main hands both benchmark names to the reporter, so a renamed function has to be
// renamed there too.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Gradients across the top, a checker of 8-pixel cells below, alpha falling left to right.
std::string MakePng() {
    using namespace qztools::image;
    Layer h, v, checker;
    ParseLayer("hgrad:102040FF:F0C08000", &h, nullptr);
    ParseLayer("vgrad:20E0A0FF:803010FF", &v, nullptr);
    ParseLayer("checker:8:FFFFFFC0:000000FF", &checker, nullptr);
    Canvas top = Render(kWidth, kHeight, {h});
    Canvas middle = Render(kWidth, kHeight, {v});
    Canvas bottom = Render(kWidth, kHeight, {checker});
    // Rows 0 to 359 stay as rendered in top; rows 360 to 719 are copied from the vertical gradient
    // and 720 to 1079 from the checker.
    for (int y = kHeight / 3; y < kHeight; ++y) {
        const Canvas& from = y < 2 * kHeight / 3 ? middle : bottom;
        for (int x = 0; x < kWidth; ++x) {
            top.pixels[static_cast<size_t>(y) * kWidth + x] = from.At(x, y);
        }
    }
    std::string bytes, error;
    if (!Encode(top, Format::Png, EncodeOptions{}, &bytes, &error)) {
        std::fprintf(stderr, "the bench image: %s\n", error.c_str());
    }
    return bytes;
}

// The static is filled on the first call. Both benchmarks call this before their timed loops, so
// the encoding is not measured.
const std::string& Png() {
    static const std::string png = MakePng();
    return png;
}

LRESULT Proc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

void BM_TextureFromPng(benchmark::State& state) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "qzbench_image";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so the PNG is complete on
    // disk before the engine opens it.
    std::ofstream(folder / "bench.png", std::ios::binary).write(Png().data(),
                                                                 std::streamsize(Png().size()));
    SetApplicationFolder(folder.string() + "/");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "QZ Image Bench";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "QZ Image Bench", "bench", 0, 0, 0, 800, 600, nullptr,
                                  nullptr, nullptr, nullptr);
    if (FAILED(InitDirectXGraphics()) ||
        FAILED(CreateDirectXGraphicsDevice(window, 800, 600, 800, 600, D3DFMT_X8R8G8B8,
                                           D3DFMT_X8R8G8B8))) {
        state.SkipWithError("no GL device");
        return;
    }
    for (auto _ : state) {
        Handle<_tagQZTexture> texture;
        if (CreateTextureFromFile(&texture, "bench.png", D3DFMT_A8R8G8B8) == 0) {
            state.SkipWithError("the texture was not made");
            break;
        }
        // Waits for the GL work, so the texture upload counts in the measured time.
        glFinish();
        // Removing the texture is left out of the timing, but it is done in each round so that
        // textures do not pile up.
        state.PauseTiming();
        g_TextureManager.Remove(&texture);
        state.ResumeTiming();
    }
    // The device goes before the window it was created on.
    ReleaseDirectXGraphics();
    DestroyWindow(window);
    std::filesystem::remove_all(folder);
    // Counts decoded pixels, 1920 * 1080 * 4 = 8,294,400 bytes a round, not the PNG's size. The
    // other benchmark uses the same figure, so their rates compare.
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

void BM_StbDecodePng(benchmark::State& state) {
    const std::string& png = Png();
    for (auto _ : state) {
        int w = 0, h = 0, channels = 0;
        // The last argument asks for four channels, giving RGBA whatever the PNG holds; channels
        // receives the file's own count.
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                static_cast<int>(png.size()), &w, &h, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight * 4);
}

BENCHMARK(BM_TextureFromPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbDecodePng)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already set in the environment. It has to be set before SDL starts
    // its video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    qzbench::RatioReporter reporter("BM_TextureFromPng", "BM_StbDecodePng", "texture from PNG / stb_image decode", 1.5);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
