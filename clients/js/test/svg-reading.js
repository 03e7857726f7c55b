// Reading the preview's SVG back in Node: its texts with where they sit and how they are drawn,
// the dots of its filled paths, and its drawn marks.

/** The <text> elements: { text, x, top, scale, width, bold, white, turned }. */
export function texts(svg) {
  return [...svg.matchAll(/<text ([^>]*)>([^<]*)<\/text>/g)].map(([, attributes, text]) => {
    const attribute = (name) => attributes.match(new RegExp(`(?:^| )${name}="([^"]*)"`))?.[1];
    const transform = attribute("transform") ?? "";
    const [x, y] = (transform.match(/translate\(([-\d.]+) ([-\d.]+)\)/)?.slice(1) ?? [attribute("x"), 0]).map(Number);
    const scale = transform.match(/scale\(([\d.]+) ([\d.]+)\)/)?.slice(1).join("x") ?? "1x1";
    return { text: unescape(text), x, top: y, scale, width: Number(attribute("textLength")), bold: attribute("font-weight") === "bold",
             white: attribute("fill") === "#fff", turned: /rotate\(180/.test(transform) };
  });
}

const unescape = (text) => text.replace(/&(amp|lt|gt|quot);/g, (_, name) => ({ amp: "&", lt: "<", gt: ">", quot: '"' })[name]);

/** The dots the SVG's paths fill, as a Set of "x,y" for each dot, from paths of rectangles. */
export function filledDots(svg) {
  const dots = new Set();
  for (const [, d] of svg.matchAll(/<path d="([^"]*)"\/>/g)) {
    for (const [, x, y, w, h] of d.matchAll(/M(-?[\d.]+) (-?[\d.]+)h(-?[\d.]+)v(-?[\d.]+)h-?[\d.]+z/g)) {
      for (let dy = 0; dy < Number(h); dy++) for (let dx = 0; dx < Number(w); dx++) dots.add(`${Number(x) + dx},${Number(y) + dy}`);
    }
  }
  return dots;
}

/** The marks drawn for cuts and drawer pulses, in order: "cut", "drawer". */
export function marks(svg) {
  return [...svg.matchAll(/<g class="(cut|drawer)"/g)].map(([, name]) => name);
}
