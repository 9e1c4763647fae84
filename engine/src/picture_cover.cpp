#include "picture_cover.h"

namespace sorvane::engine {

std::string cover_chain(int quarter_turns, PictureSize display, const PixelRect& crop, int frame_width,
                        int frame_height) {
  std::string chain = turn_filter(quarter_turns % 4);
  if (crop.width != display.width || crop.height != display.height)
    // exact: an odd offset is kept rather than rounded to the chroma grid
    chain += ",crop=" + std::to_string(crop.width) + ":" + std::to_string(crop.height) + ":" +
             std::to_string(crop.x) + ":" + std::to_string(crop.y) + ":exact=1";
  chain += ",scale=" + std::to_string(frame_width) + ":" + std::to_string(frame_height) +
           ":out_color_matrix=bt709:out_range=tv,format=yuv420p,setsar=1";
  return chain.substr(1);  // every piece above starts with its separator
}

}  // namespace sorvane::engine
