import { afterEach, describe, expect, it, vi } from "vitest";

const createFromOptions = vi.fn();
vi.mock("./vision_runtime", () => ({
  loadVisionTasks: async () => ({ FaceDetector: { createFromOptions } }),
  visionFileset: async () => ({ wasmLoaderPath: "/mediapipe/wasm/vision_wasm_internal.js" }),
}));
// The shared test setup loads the store, and with it the real runtime module;
// a fresh module graph lets the detector see the stand-in.
vi.resetModules();
const { createVideoFaceDetector, hasHardwareGl } = await import("./face_detector");

afterEach(() => createFromOptions.mockReset());

describe("createVideoFaceDetector", () => {
  it("asks for the served model on the GPU in video mode, with a canvas of the page's own", async () => {
    const detector = { detectForVideo: vi.fn() };
    createFromOptions.mockResolvedValueOnce(detector);
    expect(await createVideoFaceDetector({ gpu: true })).toBe(detector);
    const [, options] = createFromOptions.mock.calls[0];
    expect(options).toMatchObject({
      baseOptions: { modelAssetPath: "/mediapipe/blaze_face_short_range.tflite", delegate: "GPU" },
      runningMode: "VIDEO",
    });
    expect(options.canvas).toBeInstanceOf(HTMLCanvasElement);
  });

  it("falls back to the CPU with a warning when the GPU delegate fails, and fails when both do", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const detector = { detectForVideo: vi.fn() };
    createFromOptions.mockRejectedValueOnce(new Error("no WebGL")).mockResolvedValueOnce(detector);
    expect(await createVideoFaceDetector({ gpu: true })).toBe(detector);
    expect(createFromOptions.mock.calls[1][1].baseOptions.delegate).toBe("CPU");
    expect(warn).toHaveBeenCalledWith("[FaceAnalysis] GPU delegate init failed, falling back to CPU:", expect.any(Error));

    createFromOptions.mockRejectedValueOnce(new Error("no WebGL")).mockRejectedValueOnce(new Error("no model"));
    await expect(createVideoFaceDetector({ gpu: true })).rejects.toThrow("no model");
    warn.mockRestore();
  });

  it("goes to the CPU at once when asked to, without trying the GPU", async () => {
    const detector = { detectForVideo: vi.fn() };
    createFromOptions.mockResolvedValueOnce(detector);
    expect(await createVideoFaceDetector({ gpu: false })).toBe(detector);
    expect(createFromOptions.mock.calls.map(([, options]) => options.baseOptions.delegate)).toEqual(["CPU"]);
  });

  it("goes to the CPU by itself where the web view has no WebGL 2", async () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    createFromOptions.mockResolvedValueOnce({ detectForVideo: vi.fn() });
    await createVideoFaceDetector();
    expect(createFromOptions.mock.calls.map(([, options]) => options.baseOptions.delegate)).toEqual(["CPU"]);
    vi.restoreAllMocks();
  });
});

describe("hasHardwareGl", () => {
  it.each([
    ["ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0)", true],
    ["Apple M2", true],
    ["ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", false],
    ["llvmpipe (LLVM 15.0.6, 256 bits)", false],
    ["Mesa OffScreen", false],
    ["", false],
    [null, false],
  ])("%s → %s", (renderer, hardware) => {
    expect(hasHardwareGl(renderer)).toBe(hardware);
  });

  it("believes the desktop host when it says the machine has no GPU", () => {
    const meta = Object.assign(document.createElement("meta"), { name: "sorvane-gpu", content: "none" });
    document.head.appendChild(meta);
    expect(hasHardwareGl("Apple GPU")).toBe(false);
    meta.remove();
    expect(hasHardwareGl("Apple GPU")).toBe(true);
  });
});
