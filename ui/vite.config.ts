// Builds the page the core embeds (`ui/CMakeLists.txt` runs this with
// SORVANE_UI_OUT set), serves it on port 1420 for development builds, and
// runs the unit tests.
import { readFileSync } from "node:fs";
import { basename } from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vitest/config";

const here = (relative: string) => fileURLToPath(new URL(relative, import.meta.url));

// The page reaches the core through the host's own module, served beside the
// page at this URL. It is one module instance per page (it owns the event
// stream), so the build leaves it out of the bundle and imports it by URL.
const BRIDGE_URL = "/sorvane-bridge.js";
const BRIDGE_FILE = here("./page/sorvane-bridge.js");

// The face detector's runtime, served where the face analysis asks for it.
const VISION_WASM_URL = "/mediapipe/wasm/";
const VISION_WASM_FILES = [
  "vision_wasm_internal.js",
  "vision_wasm_internal.wasm",
  "vision_wasm_nosimd_internal.js",
  "vision_wasm_nosimd_internal.wasm",
  "vision_wasm_module_internal.js",
  "vision_wasm_module_internal.wasm",
];
const visionWasmFile = (name: string) => here(`./node_modules/@mediapipe/tasks-vision/wasm/${name}`);

function hostBridge(): Plugin {
  let serving = false;
  return {
    name: "sorvane-host-bridge",
    configResolved(config) {
      serving = config.command === "serve";
    },
    resolveId(id) {
      if (id !== BRIDGE_URL) return null;
      // The development server hands out the file itself; the build keeps the URL.
      return serving ? BRIDGE_FILE : { id: BRIDGE_URL, external: true };
    },
    generateBundle() {
      this.emitFile({ type: "asset", fileName: BRIDGE_URL.slice(1), source: readFileSync(BRIDGE_FILE) });
    },
  };
}

function visionRuntime(): Plugin {
  return {
    name: "sorvane-vision-runtime",
    configureServer(server) {
      server.middlewares.use(VISION_WASM_URL, (request, response, next) => {
        const name = (request.url ?? "").replace(/^\//, "").split("?")[0];
        if (!VISION_WASM_FILES.includes(name)) return next();
        response.setHeader("Content-Type", name.endsWith(".wasm") ? "application/wasm" : "text/javascript");
        response.end(readFileSync(visionWasmFile(name)));
      });
    },
    generateBundle() {
      for (const name of VISION_WASM_FILES) {
        this.emitFile({ type: "asset", fileName: `${VISION_WASM_URL.slice(1)}${name}`, source: readFileSync(visionWasmFile(name)) });
      }
    },
  };
}

// A view's stylesheet module names its classes after its own file, so two
// views never share a class and the built names still read in the inspector
// and in support screenshots (`editor_clip-thumb`).
const scopedClassName = (local: string, file: string) =>
  `${basename(file.split("?")[0]).replace(/\.module\.css$/, "")}_${local}`;

export default defineConfig({
  root: here("."),
  publicDir: "public",
  esbuild: { jsx: "automatic" },
  plugins: [hostBridge(), visionRuntime()],
  css: { modules: { generateScopedName: scopedClassName } },
  server: { port: 1420, strictPort: true, host: "localhost" },
  build: {
    outDir: process.env.SORVANE_UI_OUT || "dist",
    emptyOutDir: true,
    // The host serves every file with no-cache, so content hashes in the
    // names would buy nothing and would only churn the embedded table.
    rollupOptions: {
      // The vision library is its own file from the start, so the page's file
      // table is the same before and after face analysis first imports it.
      input: { index: here("./index.html"), vision_bundle: "@mediapipe/tasks-vision" },
      preserveEntrySignatures: "exports-only",
      output: {
        entryFileNames: "assets/[name].js",
        chunkFileNames: "assets/[name].js",
        assetFileNames: "assets/[name][extname]",
      },
    },
    chunkSizeWarningLimit: 1024,
  },
  test: {
    include: ["**/*.test.ts", "**/*.test.tsx"],
    environment: "jsdom",
    exclude: ["node_modules/**"],
    alias: [{ find: /^\/sorvane-bridge\.js$/, replacement: here("./core/testing/fake_bridge.ts") }],
    setupFiles: [here("./core/testing/reset_fake_backend.ts")],
    // CTest runs these beside renders that take every core; a test's limit
    // guards against a hang, not a slow machine.
    testTimeout: 60000,
    hookTimeout: 60000,
    // Component tests find elements by the class names the views write.
    css: { include: /\.module\.css$/, modules: { classNameStrategy: "non-scoped" } },
  },
});
