// The empty-state illustrations: per scene an animated GIF and a still PNG
// for each theme, from src/assets/illustrations/<scene>-<light|dark>.<gif|png>
// (the build names them assets/<scene>-<theme>-<hash>.<ext>). A scene
// without its files draws nothing.

export type Scene =
  | "analytics" | "calendar" | "deploy" | "document" | "favorites" | "files" | "inbox" | "links"
  | "media" | "notifications" | "payments" | "people" | "projects" | "search" | "tasks" | "trash";

export type IllustrationSize = "xs" | "sm" | "md" | "lg";
export type IllustrationTheme = "class" | "light" | "dark" | "system";

const files = import.meta.glob<string>("../assets/illustrations/*.{gif,png}", { eager: true, query: "?url", import: "default" });

function fileOf(scene: Scene, variant: "light" | "dark", ext: "gif" | "png"): string | undefined {
  return files[`../assets/illustrations/${scene}-${variant}.${ext}`];
}

function Picture({ scene, variant }: { scene: Scene; variant: "light" | "dark" }) {
  const animated = fileOf(scene, variant, "gif");
  const still = fileOf(scene, variant, "png");
  if (!animated && !still) return null;
  return (
    <picture className={`qve-v-${variant}`}>
      {still && <source srcSet={still} media="(prefers-reduced-motion: reduce)" />}
      <img src={animated ?? still} width={240} height={200} alt="" loading="lazy" decoding="async" draggable={false} />
    </picture>
  );
}

export function Illustration({ scene, size, theme }: { scene: Scene; size: IllustrationSize; theme: IllustrationTheme }) {
  const variants: ("light" | "dark")[] = theme === "light" ? ["light"] : theme === "dark" ? ["dark"] : ["light", "dark"];
  if (!variants.some((v) => fileOf(scene, v, "gif") || fileOf(scene, v, "png"))) return null;
  return (
    <div className={`qve-art qve-art-${size} qve-theme-${theme}`} aria-hidden="true">
      {variants.map((variant) => (
        <Picture key={variant} scene={scene} variant={variant} />
      ))}
    </div>
  );
}
