// The chrome's rules travel with it as a style element, so they apply only
// while the chrome is shown.
export const CHROME_STYLE = `
.wc{position:fixed;top:0;right:0;height:36px;display:flex;align-items:stretch;z-index:2147483000;user-select:none;color:currentColor}
.wc-pill{align-self:center;height:26px;margin-right:8px;padding:0 12px;border:0;border-radius:9999px;display:flex;align-items:center;gap:6px;
  background:color-mix(in srgb,currentColor 12%,transparent);color:inherit;font-size:12px;font-weight:500;white-space:nowrap}
.wc-pill:hover{background:color-mix(in srgb,currentColor 20%,transparent)}
.wc-pill-dot{width:7px;height:7px;border-radius:9999px;background:#16a34a}
.wc-btn{width:46px;border:0;background:transparent;color:inherit;opacity:.72;display:flex;align-items:center;justify-content:center}
.wc-btn:hover{opacity:1;background:color-mix(in srgb,currentColor 12%,transparent)}
.wc-btn:active{background:color-mix(in srgb,currentColor 20%,transparent)}
.wc-btn:focus-visible{outline:2px solid currentColor;outline-offset:-2px}
.wc-close:hover{background:#c42b1c;color:#fff;opacity:1}
.wc-close:active{background:#a52315;color:#fff}
`;
