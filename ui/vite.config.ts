/// <reference types="vitest" />
import { defineConfig } from "vite";

// The production build writes dist/ (the shell embeds it); the program's
// CMake build passes its own --outDir so that several build folders never
// share one output. No inline script anywhere: the release policy forbids it.
export default defineConfig({
  base: "/",
  esbuild: { jsx: "automatic" },
  // The text tables as JSON.parse of one string each: quicker to load than object literals.
  json: { stringify: true },
  // `npm run dev` for `quorvane-pdf --dev-server` (debug builds).
  server: { host: "127.0.0.1", port: 3044, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "safari16",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    rollupOptions: {
      onwarn(warning, warn) {
        // lucide-react marks its modules "use client"; meaningless in this bundle.
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
    },
  },
  test: {
    environment: "node",
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
