// Tests land here as the gauge's parts do.
