// The picture on the screen as a PNG file, as the native programs save it:
// 8-bit palette-indexed, at the picture's own size, with its 16 colours as
// shown (colour 0 as setbkcolor set it). Encoded by fast-png, which the page
// finds through its import map and Node in web/node_modules.
import { encode } from "fast-png";

const kIndexBits = 8;  // one byte an index, as the picture holds them

// The PNG file of `picture` ({ width, height, indices, palette }, three bytes a colour), as bytes.
export function pngOf(picture) {
  const palette = [];
  for (let i = 0; i < picture.palette.length; i += 3) palette.push([...picture.palette.subarray(i, i + 3)]);
  // one channel with a palette is what fast-png writes as colour type 3
  return encode({ width: picture.width, height: picture.height, data: picture.indices, depth: kIndexBits, channels: 1,
    palette });
}
