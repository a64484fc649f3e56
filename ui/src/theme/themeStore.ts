import { create } from "zustand";

export type ThemePref = "light" | "dark" | "system";

export const THEME_STORAGE_KEY = "pdf_theme";
const DARK_QUERY = "(prefers-color-scheme: dark)";

function isThemePref(value: unknown): value is ThemePref {
  return value === "light" || value === "dark" || value === "system";
}

function readStoredPref(): ThemePref {
  try {
    const stored = window.localStorage.getItem(THEME_STORAGE_KEY);
    return isThemePref(stored) ? stored : "system";
  } catch {
    return "system";
  }
}

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

/** Puts the effective theme on the root element: the class "dark" and the color-scheme. */
export function applyTheme(pref: ThemePref): void {
  const dark = pref === "dark" || (pref === "system" && systemPrefersDark());
  const root = document.documentElement;
  root.classList.toggle("dark", dark);
  root.style.colorScheme = dark ? "dark" : "light";
}

interface ThemeState {
  pref: ThemePref;
  set(pref: ThemePref): void;
  init(): void;
}

let followingSystem = false;

export const useThemeStore = create<ThemeState>((setState, getState) => ({
  pref: typeof window === "undefined" ? "system" : readStoredPref(),
  set(pref) {
    try {
      window.localStorage.setItem(THEME_STORAGE_KEY, pref);
    } catch {
      // Not remembered; the theme still applies until the page closes.
    }
    setState({ pref });
    applyTheme(pref);
  },
  init() {
    applyTheme(getState().pref);
    if (followingSystem || typeof window.matchMedia !== "function") return;
    followingSystem = true;
    window.matchMedia(DARK_QUERY).addEventListener("change", () => {
      if (getState().pref === "system") applyTheme("system");
    });
  },
}));

export const ThemeStore = useThemeStore;
