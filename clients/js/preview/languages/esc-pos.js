// ESC/POS, the command language of Epson's receipt printers and of most others. One table: each command's shape (what the reader needs to skip it) beside what it
// does to the paper. Adding a command is one entry.
import { branching, commandTable, counted, fixed, repeated, terminated } from "../parser.js";
import { Characters } from "../characters.js";
import { knowsCodePage } from "../code-pages.js";
import { barcode, qrModules } from "../symbols.js";
import { barcodeBlock } from "../barcode-block.js";
import { columnDots, moduleDots, rasterDots } from "../dots.js";
import { defaultLineSpacing } from "../paper.js";

const word = (low, high) => low | (high << 8);
const character = (byte) => String.fromCharCode(byte);
const hex = (byte) => `0x${byte.toString(16).padStart(2, "0")}`;

// Commands that change nothing the preview draws: skipped by their shape without a word.
const ignore = () => {};
// Commands the preview reads but cannot draw: skipped by their shape and reported.
const notShown = (what) => (p, c) => p.warn(`${c.name}: ${what} is not shown`, c.at);
const unknown = (p, c) => p.warn(`${c.name} ${hex(c.params[0])}: an unknown command, skipped with the byte after it`, c.at);

// A counted function: GS ( x pL pH ..., the 16-bit length after the function's letter.
const functionShape = counted(3, ([, pL, pH]) => word(pL, pH));

const commands = [
  ["LF", fixed(0), (p) => p.paper.printLine()], //                    LF: print the line and feed
  ["FF", fixed(0), (p) => p.paper.printLine()], //                    FF: in standard mode, as LF
  ["HT", fixed(0), (p) => tab(p)], //                                 HT: the next tab position

  ["ESC", fixed(1), unknown],
  ["ESC SP", fixed(1), (p, c) => setStyle(p, { charSpacing: c.params[0] })], //   ESC SP n: right spacing
  ["ESC !", fixed(1), (p, c) => printMode(p, c.params[0])], //                    ESC ! n: print mode
  ["ESC $", fixed(2), (p, c) => p.paper.moveTo(word(...c.params))], //            ESC $ nL nH: absolute position
  ["ESC %", fixed(1), ignore], //                                                 ESC % n: user-defined characters on/off
  ["ESC &", branching(3, ([y, c1, c2]) => repeated(0, () => c2 - c1 + 1, counted(1, ([x]) => x * y))),
    (p, c) => p.warnOnce(c, "user-defined characters are drawn as the standard ones")], // ESC & y c1 c2 [x d...]
  ["ESC *", counted(3, ([m, nL, nH]) => word(nL, nH) * (m >= 32 ? 3 : 1)), (p, c) => columnImage(p, c)], // ESC * m nL nH d...
  ["ESC -", fixed(1), (p, c) => setStyle(p, { underline: [0, 1, 2][c.params[0] % 48] ?? 0 })], // ESC - n: underline
  ["ESC 2", fixed(0), (p) => { p.paper.layout.lineSpacing = defaultLineSpacing; }], // ESC 2: default line spacing
  ["ESC 3", fixed(1), (p, c) => { p.paper.layout.lineSpacing = c.params[0]; }], // ESC 3 n: line spacing
  ["ESC =", fixed(1), ignore], //                                                 ESC = n: select peripheral
  ["ESC ?", fixed(1), ignore], //                                                 ESC ? n: cancel a user-defined character
  ["ESC @", fixed(0), (p) => initialise(p)], //                                   ESC @: initialise
  ["ESC D", terminated(0, 0), (p, c) => { p.tabs = [...c.data]; }], //            ESC D n... NUL: tab positions
  ["ESC E", fixed(1), (p, c) => setStyle(p, { bold: !!(c.params[0] & 1) })], //  ESC E n: emphasis
  ["ESC G", fixed(1), (p, c) => setStyle(p, { bold: !!(c.params[0] & 1) })], //  ESC G n: double-strike
  ["ESC J", fixed(1), (p, c) => p.paper.printLine(c.params[0])], //               ESC J n: print, feed n dots
  ["ESC L", fixed(0), notShown("page mode")], //                                  ESC L: page mode
  ["ESC M", fixed(1), (p, c) => selectFont(p, c.params[0])], //                   ESC M n: font
  ["ESC R", fixed(1), ignore], //                                                 ESC R n: international characters
  ["ESC S", fixed(0), ignore], //                                                 ESC S: standard mode
  ["ESC T", fixed(1), notShown("the page mode's direction")], //                 ESC T n
  ["ESC U", fixed(1), ignore], //                                                 ESC U n: unidirectional printing
  ["ESC V", fixed(1), notShown("90° rotation")], //                               ESC V n: 90° rotation
  ["ESC W", fixed(8), notShown("the page mode's area")], //                       ESC W xL xH yL yH dxL dxH dyL dyH
  ["ESC \\", fixed(2), (p, c) => p.paper.moveTo(p.paper.x + ((word(...c.params) << 16) >> 16))], // ESC \ nL nH: relative position
  ["ESC a", fixed(1), (p, c) => { p.paper.layout.align = Math.min(2, c.params[0] % 48); }], // ESC a n: alignment
  ["ESC c", fixed(2), ignore], //                                                 ESC c 3/4/5 n: sensors, panel buttons
  ["ESC d", fixed(1), (p, c) => feedLines(p, c.params[0])], //                    ESC d n: print, feed n lines
  ["ESC e", fixed(1), notShown("reverse feed")], //                               ESC e n
  ["ESC i", fixed(0), (p) => p.paper.cut(false)], //                              ESC i: cut
  ["ESC m", fixed(0), (p) => p.paper.cut(true)], //                               ESC m: partial cut
  ["ESC p", fixed(3), (p) => p.paper.openDrawer()], //                            ESC p m t1 t2: drawer pulse
  ["ESC r", fixed(1), notShown("second colour")], //                              ESC r n: second colour
  ["ESC t", fixed(1), (p, c) => codePage(p, c)], //                               ESC t n: code page
  ["ESC u", fixed(1), ignore], //                                                 ESC u n: drawer status
  ["ESC v", fixed(0), ignore], //                                                 ESC v: paper status
  ["ESC {", fixed(1), (p, c) => { if (c.params[0] & 1) p.warn("ESC {: upside-down printing is not shown", c.at); }], // ESC { n
  ["ESC (", functionShape, (p, c) => { if (c.params[0] !== 0x41) warnFunction(p, c, "ESC"); }], // ESC ( x pL pH ...; A is the beeper

  ["GS", fixed(1), unknown],
  ["GS !", fixed(1), (p, c) => setStyle(p, { widthScale: ((c.params[0] >> 4) & 7) + 1, heightScale: (c.params[0] & 7) + 1 })], // GS ! n: size
  ["GS $", fixed(2), notShown("the page mode's position")], //                     GS $ nL nH
  ["GS (", functionShape, (p, c) => gsFunction(p, c)], //                          GS ( x pL pH ...
  ["GS *", counted(2, ([x, y]) => x * y * 8), notShown("a downloaded bit image")], // GS * x y d...
  ["GS /", fixed(1), notShown("a downloaded bit image")], //                      GS / m
  ["GS 8", counted(5, ([, p1, p2, p3, p4]) => word(p1, p2) + word(p3, p4) * 65536), (p, c) => gsFunction(p, c)], // GS 8 x p1..p4 ...
  ["GS :", fixed(0), ignore], //                                                  GS :: macro definition
  ["GS B", fixed(1), (p, c) => setStyle(p, { inverted: !!(c.params[0] & 1) })], // GS B n: white on black
  ["GS E", fixed(1), ignore], //                                                  GS E n: print density
  ["GS H", fixed(1), (p, c) => { p.barcode.readablePosition = c.params[0] % 48; }], // GS H n: readable text position
  ["GS I", fixed(1), ignore], //                                                  GS I n: printer id
  ["GS L", fixed(2), (p, c) => leftMargin(p, word(...c.params))], //              GS L nL nH: left margin
  ["GS P", fixed(2), ignore], //                                                  GS P x y: motion units
  ["GS T", fixed(1), ignore], //                                                  GS T n: to the line's start (page mode)
  ["GS V", branching(1, ([m]) => fixed(m === 65 || m === 66 || m >= 97 ? 1 : 0)), (p, c) => cut(p, c)], // GS V m [n]: cut
  ["GS W", fixed(2), (p, c) => areaWidth(p, word(...c.params))], //               GS W nL nH: print area width
  ["GS \\", fixed(2), notShown("the page mode's position")], //                    GS \ nL nH
  ["GS ^", fixed(3), ignore], //                                                  GS ^ r t m: run a macro
  ["GS a", fixed(1), ignore], //                                                  GS a n: status back
  ["GS b", fixed(1), ignore], //                                                  GS b n: smoothing
  ["GS f", fixed(1), (p, c) => { p.barcode.readableFont = c.params[0] % 48 === 1 ? "B" : "A"; }], // GS f n: readable font
  ["GS h", fixed(1), (p, c) => { p.barcode.height = c.params[0] || 162; }], //    GS h n: barcode height
  ["GS k", branching(1, ([m]) => (m <= 6 ? terminated(0, 0) : counted(1, ([, n]) => n))), (p, c) => printBarcode(p, c)], // GS k m ...
  ["GS r", fixed(1), ignore], //                                                  GS r n: status
  ["GS v 0", counted(5, ([, xL, xH, yL, yH]) => word(xL, xH) * word(yL, yH)), (p, c) => rasterImage(p, c)], // GS v 0 m xL xH yL yH d...
  ["GS w", fixed(1), (p, c) => { p.barcode.module = c.params[0]; }], //           GS w n: barcode module width

  ["FS", fixed(1), unknown],
  ["FS !", fixed(1), ignore], //                                                  FS ! n: Kanji print mode
  ["FS &", fixed(0), notShown("two-byte characters (Kanji mode)")], //            FS &: Kanji mode on
  ["FS (", functionShape, ignore], //                                             FS ( x pL pH ...: Kanji fonts, beeper, ...
  ["FS -", fixed(1), ignore], //                                                  FS - n: Kanji underline
  ["FS .", fixed(0), ignore], //                                                  FS .: Kanji mode off
  ["FS 2", fixed(74), ignore], //                                                 FS 2 c1 c2 d1...d72: user-defined Kanji
  ["FS ?", fixed(2), ignore], //                                                  FS ? c1 c2: cancel a user-defined Kanji
  ["FS C", fixed(1), ignore], //                                                  FS C n: Kanji code system
  ["FS S", fixed(2), ignore], //                                                  FS S n1 n2: Kanji spacing
  ["FS W", fixed(1), ignore], //                                                  FS W n: Kanji quadruple size
  ["FS p", fixed(2), notShown("a stored logo (NV bit image)")], //                FS p n m

  ["DLE", fixed(1), ignore], //                                                   DLE x: real-time commands
  ["DLE EOT", fixed(1), ignore], //                                               DLE EOT n: status
  ["DLE ENQ", fixed(1), ignore], //                                               DLE ENQ n: recovery
  ["DLE DC4", fixed(3), ignore], //                                               DLE DC4 fn m t
];

const table = commandTable(commands);

// ---------------------------------------------------------------------------------------------
// The printer's state

function initialStyle() {
  return { font: "A", bold: false, underline: 0, inverted: false, widthScale: 1, heightScale: 1, charSpacing: 0,
           color: 0, rotated: false };
}

function initialise(p) {
  p.style = initialStyle();
  p.look = null;
  p.characters.reset();
  p.barcode = { height: 162, module: 3, readablePosition: 0, readableFont: "A" };
  p.qr = { module: 3, level: "L", data: null };
  p.graphics = null;
  p.tabs = null;
  p.paper.resetLayout();
}

function setStyle(p, changes) {
  Object.assign(p.style, changes);
  p.look = null;
}

// One look per style, so that runs in the same style join on the paper.
function lookOf(p) {
  if (p.look) return p.look;
  const { font, bold, underline, inverted, widthScale, heightScale, charSpacing, color, rotated } = p.style;
  const key = [font, bold, underline, inverted, widthScale, heightScale, charSpacing, color, rotated].join();
  let look = p.looks.get(key);
  if (!look) {
    const cell = p.printer.fonts[font];
    look = { cellWidth: cell.width, cellHeight: cell.height, spacing: charSpacing, scaleX: widthScale, scaleY: heightScale,
             advance: (cell.width + charSpacing) * widthScale, height: cell.height * heightScale,
             bold, underline, inverted, color, rotated };
    p.looks.set(key, look);
  }
  return (p.look = look);
}

function printMode(p, n) {
  setStyle(p, { font: n & 1 ? "B" : "A", bold: !!(n & 8), heightScale: n & 16 ? 2 : 1, widthScale: n & 32 ? 2 : 1,
                underline: n & 128 ? 1 : 0 });
}

// ESC M n: fonts A to E are 0 to 4 (48 to 52).
function selectFont(p, n) {
  const letter = "ABCDE"[n % 48];
  if (letter && p.printer.fonts[letter]) setStyle(p, { font: letter });
}

function codePage(p, c) {
  const n = c.params[0];
  const name = p.printer.codePages[n];
  if (name && knowsCodePage(name)) p.characters.selectCodePage(name);
  else p.warn(`ESC t ${n}: a code page the preview does not know; it keeps ${p.characters.codePage}`, c.at);
}

function leftMargin(p, dots) {
  p.paper.layout.leftMargin = Math.min(dots, p.paper.width);
}

function areaWidth(p, dots) {
  p.paper.layout.areaWidth = Math.min(dots, p.paper.width - p.paper.layout.leftMargin);
}

function feedLines(p, n) {
  p.paper.printLine();
  p.paper.feed(p.paper.layout.lineSpacing * Math.max(0, n - 1));
}

// HT: to the next tab position (ESC D, in characters of the current font; every 8 by default).
function tab(p) {
  const advance = lookOf(p).advance;
  const column = p.paper.x / advance;
  const stops = p.tabs ?? Array.from({ length: 32 }, (_, i) => (i + 1) * 8);
  const next = stops.find((stop) => stop > column);
  if (next !== undefined) p.paper.moveTo(next * advance);
}

// GS V m [n]: m 0/48 and 65 cut in full, 1/49 and 66 partially; 65, 66 and 97 to 103 feed n first.
function cut(p, c) {
  const [m, n] = c.params;
  if (m === 65 || m === 66 || m >= 97) {
    p.paper.printLine();
    p.paper.feed(n);
  }
  p.paper.cut([1, 49, 66, 98, 104].includes(m));
}

// ---------------------------------------------------------------------------------------------
// Text

function text(p, bytes, from, to) {
  const look = lookOf(p);
  p.characters.decode(bytes, from, to, (characters, wide) => p.paper.text(characters, look, wide));
}

// ---------------------------------------------------------------------------------------------
// Images

// ESC * m nL nH d...: a column image in the line; m 0/1 are 8 dots tall, 32/33 24; single
// density (0, 32) is half as dense across, 8-dot images a third as dense down.
function columnImage(p, c) {
  const [m, nL, nH] = c.params;
  const tall = m >= 32 ? 24 : 8;
  const dots = columnDots(c.data, word(nL, nH), tall);
  const scaleX = m === 0 || m === 32 ? 2 : 1;
  const scaleY = tall === 8 ? 3 : 1;
  p.paper.place({ kind: "dots", dots, scaleX, scaleY, width: dots.width * scaleX, height: dots.height * scaleY, turns: false });
}

// GS v 0 m xL xH yL yH d...: a raster image, m 1/49 double width, 2/50 double height.
function rasterImage(p, c) {
  const [m, xL, xH, yL, yH] = c.params;
  printDots(p, rasterDots(c.data, word(xL, xH) * 8, word(yL, yH)), m & 1 ? 2 : 1, m & 2 ? 2 : 1, false);
}

function printDots(p, dots, scaleX, scaleY, turns) {
  const width = dots.width * scaleX, height = dots.height * scaleY;
  p.paper.block(width, height, [{ kind: "dots", dots, scaleX, scaleY }], turns);
}

// GS ( x and GS 8 x: the graphics (L) and 2D code (k) functions; m fn ... in the data.
function gsFunction(p, c) {
  const kind = c.params[0];
  if (kind === 0x6b) return codeFunction(p, c);
  if (kind === 0x4c) return graphicsFunction(p, c);
  warnFunction(p, c, c.name);
}

function warnFunction(p, c, prefix) {
  p.warn(`${prefix} ${character(c.params[0])}: a function the preview does not show`, c.at);
}

// The graphics functions (GS ( L, GS 8 L): m fn ..., where fn 112 (0x70) stores a raster image
// to print and 50 (0x32) or 2 prints it.
function graphicsFunction(p, c) {
  const body = c.data;
  const fn = body[1];
  if (fn === 0x70) {
    const image = graphicsImage(p, c, body.subarray(2));
    if (image) p.graphics = image;
  } else if (fn === 0x32 || fn === 0x02) {
    if (!p.graphics) return p.warn(`${c.name} L: prints a stored image, but none was stored`, c.at);
    printDots(p, p.graphics.dots, p.graphics.scaleX, p.graphics.scaleY, false);
  } else {
    p.warn(`${c.name} L function ${fn}: the preview does not show it`, c.at);
  }
}

// A raster image of the graphics functions from a b x y c xL xH yL yH (fn 112) or the like,
// checked against the bytes that hold it before anything is made of it.
function graphicsImage(p, c, header, data = header.subarray(8)) {
  const [, scaleX, scaleY, , xL, xH, yL, yH] = header;
  const width = word(xL, xH), height = word(yL, yH);
  const needed = ((width + 7) >> 3) * height;
  if (needed > data.length) {
    p.warn(`${c.name} L: declares an image of ${width} × ${height} dots but holds ${data.length} bytes of it; skipped`, c.at);
    return null;
  }
  return { dots: rasterDots(data, width, height), scaleX: scaleX === 2 ? 2 : 1, scaleY: scaleY === 2 ? 2 : 1 };
}

// ---------------------------------------------------------------------------------------------
// Barcodes and 2D codes

function printBarcode(p, c) {
  const m = c.params[0];
  let symbol;
  try {
    symbol = barcode(m, c.data);
  } catch (failure) {
    p.warn(`GS k ${m}: not printed, as on a printer: ${failure.message}`, c.at);
    return;
  }
  const { module, height, readablePosition, readableFont } = p.barcode;
  const block = barcodeBlock(symbol, {
    module, height, readableAbove: readablePosition === 1 || readablePosition === 3,
    readableBelow: readablePosition === 2 || readablePosition === 3,
    readableFont: p.printer.fonts[readableFont] ?? p.printer.fonts.A,
  });
  p.paper.block(block.width, block.height, block.elements);
}

// GS ( k cn fn ...: QR code (cn 49) functions 65 model, 67 module size, 69 error correction,
// 80 store the data, 81 print it.
function codeFunction(p, c) {
  const [cn, fn] = c.data;
  if (cn !== 0x31) return p.warn(`GS ( k symbol ${cn}: only QR codes (49) are shown`, c.at);
  if (fn === 67) p.qr.module = c.data[2];
  else if (fn === 69) p.qr.level = "LMQH"[c.data[2] - 48] ?? "L";
  else if (fn === 80) p.qr.data = c.data.subarray(3);
  else if (fn === 81) {
    if (!p.qr.data) return p.warn("GS ( k: prints a QR code, but no data was stored", c.at);
    let modules;
    try {
      modules = qrModules(p.qr.data, p.qr.level);
    } catch (failure) {
      return p.warn(`GS ( k: the QR code is not printed, as on a printer: ${failure.message ?? failure}`, c.at);
    }
    const size = modules.length * p.qr.module;
    p.paper.block(size, size, [{ kind: "dots", dots: moduleDots(modules), scaleX: p.qr.module, scaleY: p.qr.module, code: true }]);
  }
}

// ---------------------------------------------------------------------------------------------

export const escPos = {
  /** The state of a printer of `printer` (see printer-models.js) that prints on `paper`. */
  begin(paper, printer, warn) {
    const warned = new Set();
    const p = {
      paper, printer, warn, table, characters: new Characters(),
      looks: new Map(),
      warnOnce: (c, what) => {
        if (!warned.has(c.name)) warn(`${c.name}: ${what}`, c.at);
        warned.add(c.name);
      },
    };
    initialise(p);
    return p;
  },
  text,
  end(p) {
    p.paper.finish();
  },
};
