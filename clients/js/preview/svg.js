// Small SVG writers of the preview: escaping, pixel runs, and the drawn marks of a cut and a
// drawer pulse (drawn, not written, so that the preview's text is only what the printer prints).

export function escapeXml(text) {
  return text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

/**
 * A path of black squares of `size` dots for the set cells of `rows` (arrays of booleans), with
 * its top left at (x, y); each row's runs of set cells become one rectangle.
 */
export function cellsPath(rows, x, y, sizeX, sizeY = sizeX) {
  let d = "";
  rows.forEach((row, r) => {
    for (let c = 0; c < row.length; c++) {
      if (!row[c]) continue;
      let end = c;
      while (end + 1 < row.length && row[end + 1]) end++;
      d += `M${x + c * sizeX} ${y + r * sizeY}h${(end - c + 1) * sizeX}v${sizeY}h${-(end - c + 1) * sizeX}z`;
      c = end;
    }
  });
  return d ? `<path d="${d}"/>` : "";
}

/** A cut across the paper at y: a dashed line with scissors; a partial cut leaves its middle uncut. */
export function cutMark(y, width, partial) {
  const mid = y + 10;
  const dashes = partial
    ? `<path d="M28 ${mid}H${width / 2 - 20}M${width / 2 + 20} ${mid}H${width}"/>`
    : `<path d="M28 ${mid}H${width}"/>`;
  return `<g class="cut" fill="none" stroke="#888" stroke-width="2">` +
    `<g stroke-dasharray="8 6">${dashes}</g>` +
    `<circle cx="6" cy="${mid - 5}" r="4"/><circle cx="6" cy="${mid + 5}" r="4"/>` +
    `<path d="M9 ${mid - 3}L24 ${mid + 6}M9 ${mid + 3}L24 ${mid - 6}"/></g>`;
}

/** A cash drawer opened at y: a drawer pulled out of its cabinet, at the paper's right edge. */
export function drawerMark(y, width) {
  const x = width - 44;
  return `<g class="drawer" fill="none" stroke="#888" stroke-width="2">` +
    `<rect x="${x}" y="${y + 2}" width="40" height="14" rx="2"/>` +
    `<rect x="${x - 6}" y="${y + 10}" width="40" height="12" rx="2" fill="#fff"/>` +
    `<path d="M${x + 8} ${y + 16}h12"/></g>`;
}
