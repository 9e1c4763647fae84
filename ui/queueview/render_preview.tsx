// The preview of a finished render. The delivered video is HEVC, whose
// picture some browsers do not decode (Chromium on Linux plays only its
// sound): the preview then says so and offers what this page can show.
import { useState } from "react";
import styles from "./render_preview.module.css";

export interface RenderPreviewProps {
  /** The page's address of the rendered video. */
  url: string;
  /** Where the video lies on this computer, for a player of the operator's choice. */
  path: string;
  /** The page's address of the item's 9:16 reel (H.264), when it has one. */
  reelUrl?: string;
}

export const noPictureText = (path: string) =>
  "This browser cannot show the picture of this video: it is encoded in HEVC (H.265), which this browser does not " +
  `decode. The video itself is fine and is delivered as it is. To watch it, open it in Sorvane's window or in a video player: ${path}`;

export const REEL_CAPTION = "The 9:16 reel, in place of the video this browser cannot show.";

export function RenderPreview({ url, path, reelUrl }: RenderPreviewProps) {
  const [showing, setShowing] = useState<"video" | "reel">("video");
  const [noPicture, setNoPicture] = useState(false);

  if (showing === "reel" && reelUrl) {
    return (
      <>
        <p className={styles.caption}>{REEL_CAPTION}</p>
        <video className={styles.reel} src={reelUrl} controls autoPlay aria-label="9:16 reel" />
      </>
    );
  }
  if (noPicture) {
    return (
      <div className={styles.noPicture} role="status">
        <p>{noPictureText(path)}</p>
        {reelUrl && <button type="button" onClick={() => setShowing("reel")}>Play the 9:16 reel</button>}
      </div>
    );
  }
  return (
    <video
      className={styles.video} src={url} controls autoPlay aria-label="Rendered video"
      onLoadedMetadata={(event) => {
        // Sound without picture: the browser read the file but cannot decode its video.
        if (event.currentTarget.videoWidth === 0) {
          event.currentTarget.pause();
          setNoPicture(true);
        }
      }}
      onError={() => setNoPicture(true)}
    />
  );
}
