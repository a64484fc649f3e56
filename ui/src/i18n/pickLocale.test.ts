import { describe, expect, it } from "vitest";
import { initialLocale, pickLocale } from "./pickLocale";
import { LANGUAGES } from "./languages";

describe("pickLocale", () => {
  it.each([
    ["fr-CA, en;q=0.8", "fr"],
    ["en;q=0.5, ko;q=0.9", "ko"],
    ["ja-JP", "jp"],
    ["zh-CN, de", "en"],
    ["pt-BR", "pt"],
    ["", "en"],
    ["de;q=1, TH;q=0.2, hi;q=0.2", "th"],
    ["xx;q=abc, es", "es"],
    ["mr-IN;q=0.3, bn;q=0.3", "mr"],
  ])("%j gives %s", (list, code) => {
    expect(pickLocale(list)).toBe(code);
  });

  it("gives the page language ja for Japanese", () => {
    expect(LANGUAGES[pickLocale("ja-JP")].htmlLang).toBe("ja");
  });
});

describe("initialLocale", () => {
  const storage = (value: string | null) => ({ getItem: () => value });
  const nav = (languages: string[], language = languages[0]) => ({ languages, language });

  it("takes a stored code, and ignores one that is not ours", () => {
    expect(initialLocale({ storage: storage("ko"), navigator: nav(["fr"]) })).toBe("ko");
    expect(initialLocale({ storage: storage("de"), navigator: nav(["fr-FR", "en"]) })).toBe("fr");
    expect(initialLocale({ storage: storage("ja"), navigator: nav(["es"]) })).toBe("es");
  });

  it("follows the system when storage cannot be read, and English without a navigator", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
    };
    expect(initialLocale({ storage: broken, navigator: nav(["hi-IN"]) })).toBe("hi");
    expect(initialLocale({ storage: null, navigator: { languages: [], language: "ta" } })).toBe("ta");
    expect(initialLocale({ storage: null, navigator: null })).toBe("en");
  });
});
