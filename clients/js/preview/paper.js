// The paper of an emulated receipt printer: the print position, the line being composed and
// what has been printed, in printer dots (203 per inch), written out as SVG.
import { cellsPath, cutMark, drawerMark, escapeXml } from "./svg.js";

export const fonts = { A: { width: 12, height: 24 }, B: { width: 9, height: 17 } };
export const defaultLineSpacing = 30;

export class Paper {
  constructor(width) {
    this.width = width;
    this.y = 0;
    this.drawn = [];
    this.line = [];  // { x, width, height, draw(left, top) } in the order they came
    this.x = 0;      // the print position in the line, from the left margin
    this.lineAlign = null;
  }

  // Characters and column images go into the line; it is printed by a line feed, or when
  // something does not fit on it.
  place(item, style) {
    if (this.x + item.width > style.areaWidth && this.line.length > 0) this.printLine(style);
    if (this.line.length === 0) this.lineAlign = style.align;
    const last = this.line.at(-1);
    if (item.text !== undefined && last?.text !== undefined && last.key === item.key && last.x + last.width === this.x) {
      last.text += item.text;
      last.width += item.width;
    } else {
      const placed = { ...item, x: this.x };
      if (item.text !== undefined) placed.draw = (left, top) => drawText(placed, left, top);
      this.line.push(placed);
    }
    this.x += item.width;
  }

  moveTo(x, style) {
    if (x >= 0 && x <= style.areaWidth) this.x = x;
  }

  // Prints the line and feeds the paper by the line spacing, or by at least the line's height;
  // `feed` (ESC J) sets the feed exactly.
  printLine(style, feed) {
    if (this.line.length === 0) {
      this.y += feed ?? style.lineSpacing;
    } else {
      const used = Math.max(...this.line.map((item) => item.x + item.width));
      const shift = style.leftMargin + Math.floor(Math.max(0, style.areaWidth - used) * [0, 0.5, 1][this.lineAlign]);
      const height = Math.max(...this.line.map((item) => item.height));
      for (const item of this.line) this.drawn.push(item.draw(shift + item.x, this.y + height - item.height));
      this.y += feed ?? Math.max(style.lineSpacing, height);
    }
    this.line = [];
    this.x = 0;
  }

  // Images, barcodes and QR codes start a line of their own and take their height.
  printBlock(width, height, draw, style) {
    if (this.line.length > 0) this.printLine(style);
    const left = style.leftMargin + Math.floor(Math.max(0, style.areaWidth - width) * [0, 0.5, 1][style.align]);
    this.drawn.push(draw(left, this.y));
    this.y += height;
  }

  feed(dots) {
    this.y += dots;
  }

  cut(partial, style) {
    if (this.line.length > 0) this.printLine(style);
    this.drawn.push(cutMark(this.y, this.width, partial));
    this.y += 20;
  }

  openDrawer() {
    this.drawn.push(drawerMark(this.y, this.width));
  }

  toSvg() {
    const height = Math.max(1, Math.ceil(this.y));
    return `<svg xmlns="http://www.w3.org/2000/svg" width="${this.width}" height="${height}" ` +
      `viewBox="0 0 ${this.width} ${height}" class="receipt-preview">` +
      `<rect width="100%" height="100%" fill="#fff"/>` +
      `<g font-family="'DejaVu Sans Mono', 'Courier New', monospace" fill="#000" shape-rendering="crispEdges">` +
      this.drawn.join("") + "</g></svg>";
  }
}

/** A run of characters of one style, drawn in a monospace font on the printer's character cells. */
export function textItem(text, style) {
  const cell = fonts[style.font];
  const advance = (cell.width + style.charSpacing) * style.widthScale;
  const { font, bold, underline, inverted, widthScale, heightScale, charSpacing } = style;
  return {
    text, width: advance * [...text].length, height: cell.height * style.heightScale, cell,
    style: { font, bold, underline, inverted, widthScale, heightScale, charSpacing },
    key: [font, bold, underline, inverted, widthScale, heightScale, charSpacing].join(),
  };
}

export function drawText(item, left, top) {
  const { style, cell } = item;
  const count = [...item.text].length;
  const width = item.width;
  const height = item.height;
  let out = "";
  if (style.inverted) out += `<rect x="${left}" y="${top}" width="${width}" height="${height}"/>`;
  // The font is sized to the cell, its advance forced to the cell's width with textLength.
  const size = Math.round(cell.height * 0.8);
  const scale = style.widthScale === 1 && style.heightScale === 1 ? "" : ` scale(${style.widthScale} ${style.heightScale})`;
  const attributes = [
    `transform="translate(${left} ${top})${scale}"`, `y="${size}"`, `font-size="${size}"`,
    `textLength="${(cell.width + style.charSpacing) * count}"`, `lengthAdjust="spacingAndGlyphs"`,
    `xml:space="preserve"`,
  ];
  if (style.bold) attributes.push(`font-weight="bold"`);
  if (style.inverted) attributes.push(`fill="#fff"`);
  out += `<text ${attributes.join(" ")}>${escapeXml(item.text)}</text>`;
  if (style.underline > 0 && item.text.trim() !== "") {
    const thickness = style.underline;
    out += `<rect x="${left}" y="${top + height - thickness}" width="${width}" height="${thickness}"` +
      `${style.inverted ? ' fill="#fff"' : ""}/>`;
  }
  return out;
}

/** Dots from rows of booleans, `scaleX` × `scaleY` printer dots each. */
export function dotsItem(rows, scaleX, scaleY) {
  const columns = rows[0]?.length ?? 0;
  return {
    width: columns * scaleX, height: rows.length * scaleY,
    draw: (left, top) => cellsPath(rows, left, top, scaleX, scaleY),
  };
}
